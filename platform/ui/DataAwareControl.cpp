#include "platform/ui/DataAwareControl.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace rz {

int tagOf(const QObject *object) { return object ? object->property("tag").toInt() : 0; }

void setTag(QObject *object, int tag)
{
    if (object)
        object->setProperty("tag", tag);
}

} // namespace rz
