#pragma once

#include "platform/databind/FieldDataLink.h"
#include "platform/ui/DataAwareControl.h"

#include <functional>

namespace rz {

/// The part every editor bound to a field shares: its link and what it tells
/// the application options (required, read-only).
class BoundControl : public DataAwareControl
{
public:
    /// Does NOT take ownership of \a dataSet.
    void setDataSet(DataSet *dataSet) { m_link->setDataSet(dataSet); }
    DataSet *dataSet() const { return m_link->dataSet(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    const QString &dataField() const { return m_link->fieldName(); }
    FieldDataLink &dataLink() const { return *m_link; }
    Field *field() const { return m_link->field(); }

    bool hasBoundField() const override { return m_link->field() != nullptr; }
    bool fieldRequired() const override { return m_link->isRequired(); }
    bool fieldReadOnly() const override { return m_link->isReadOnly(); }

protected:
    /// Creates the link, a Qt child of \a self.
    void initLink(QObject *self, std::function<void()> reload)
    {
        m_link = new FieldDataLink(self, std::move(reload));
    }

private:
    FieldDataLink *m_link = nullptr; // a Qt child of the control
};

} // namespace rz
