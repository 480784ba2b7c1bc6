#pragma once
// libchm, opened when the help first reads its file.

#include "LazyLibrary.h"

#include <chm_lib.h>

namespace k9lazy {
inline const TLibrary Chm{K9_SONAME_CHM, "the help file library"};
}

#define chm_close K9_LAZY(k9lazy::Chm, chm_close)
#define chm_enumerate K9_LAZY(k9lazy::Chm, chm_enumerate)
#define chm_open K9_LAZY(k9lazy::Chm, chm_open)
#define chm_resolve_object K9_LAZY(k9lazy::Chm, chm_resolve_object)
#define chm_retrieve_object K9_LAZY(k9lazy::Chm, chm_retrieve_object)
