// The program's three file types, registered at start-up; drop targets name "image/mpo".
#pragma once

#include "framework/filetype.h"

namespace kelvaro::FileTypes1 {

extern framework::Ref<framework::FileType> pAny;
extern framework::Ref<framework::FileType> pJpeg;
extern framework::Ref<framework::FileType> pImageMpo;

// Makes and registers the three types, in this order: pAny, pJpeg, pImageMpo.
void Initialize();
// Releases them in the same order; each registration is withdrawn as its type goes.
void Finalize();

}  // namespace kelvaro::FileTypes1
