#pragma once

class QColor;
class QObject;

namespace rz {

/// What a control bound to a dataset field tells the window layer, so that
/// the application options can colour it (required and read-only fields).
/// Data-aware widgets implement it beside their QWidget base.
class DataAwareControl
{
public:
    virtual ~DataAwareControl() = default;
    /// True when the control is bound to a field (for a lookup list: of an open source).
    virtual bool hasBoundField() const = 0;
    virtual bool fieldRequired() const = 0;
    virtual bool fieldReadOnly() const = 0;
    /// Colour of a lookup list's empty item; other controls ignore it.
    virtual void setEmptyItemColor(const QColor &) {}
};

/// A component showing sort marks in colours (the grid sort manager).
class SortColorsTarget
{
public:
    virtual ~SortColorsTarget() = default;
    virtual void setSortColors(const QColor &ascending, const QColor &descending) = 0;
};

/// The "tag" of a component (an integer property, 0 when unset). Bit 0 set
/// means the application options leave the component alone.
int tagOf(const QObject *object);
void setTag(QObject *object, int tag);

} // namespace rz
