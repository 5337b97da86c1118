// Turning what the toolkit drops into a DragItem of the kinds a control accepts.
#pragma once

#include "framework/controls.h"
#include "framework/dragitem.h"

class QMimeData;

namespace framework {

// The items of data that control accepts, files first, then a picture, then text; nil when
// none is accepted. A file counts for a file type when it is a regular file whose name ends in
// one of the type's extensions.
Ref<DragItem> acceptedDragItem(const RectControl &control, const QMimeData &data);

}  // namespace framework
