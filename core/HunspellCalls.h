/*
 * Routes the Hunspell calls through K9_LAZY, so the file K9_SONAME_HUNSPELL names is opened, and
 * each function looked up, only at its first call; a missing one throws TLibrary_Missing.
 */
#pragma once
// Hunspell, opened when the notes' spelling first needs a dictionary.

#include "LazyLibrary.h"

#include <hunspell.h>

namespace k9lazy {
inline const TLibrary Hunspell{K9_SONAME_HUNSPELL, "the spelling library"};
}

#define Hunspell_create K9_LAZY(k9lazy::Hunspell, Hunspell_create)
#define Hunspell_destroy K9_LAZY(k9lazy::Hunspell, Hunspell_destroy)
#define Hunspell_spell K9_LAZY(k9lazy::Hunspell, Hunspell_spell)
#define Hunspell_get_dic_encoding K9_LAZY(k9lazy::Hunspell, Hunspell_get_dic_encoding)
#define Hunspell_suggest K9_LAZY(k9lazy::Hunspell, Hunspell_suggest)
#define Hunspell_free_list K9_LAZY(k9lazy::Hunspell, Hunspell_free_list)
#define Hunspell_add K9_LAZY(k9lazy::Hunspell, Hunspell_add)
