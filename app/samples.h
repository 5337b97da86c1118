// The two layout sample pictures from the bundle's Resources folder: dummy_D shows a "loreo"
// print, dummy_E a "photoscope" print. A loaded picture is kept and always the same object; a
// failed load is not remembered, so the next request tries again.
#pragma once

#include "framework/picture.h"

namespace kelvaro {

framework::Ref<framework::Picture> dummy_D();
framework::Ref<framework::Picture> dummy_E();

}  // namespace kelvaro
