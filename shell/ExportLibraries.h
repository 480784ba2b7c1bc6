/*
 * Names the GIF and spreadsheet libraries the export code uses, and rewrites every listed function
 * of theirs into a K9_LAZY form bound to its library object. The export code keeps calling the
 * libraries' own function names, while the calls are routed through those objects.
 */
#pragma once
// The spreadsheet and GIF writers, opened at the first export in those formats.

#include "LazyLibrary.h"

#include <gif_lib.h>
#include <xlsxwriter.h>

namespace k9lazy {
// Inline variables give one object per library across all translation units that include this
// header, and the macros below refer to them.
inline const TLibrary Xlsxwriter{K9_SONAME_XLSXWRITER, "the spreadsheet library"};
inline const TLibrary Giflib{K9_SONAME_GIF, "the GIF library"};
} // namespace k9lazy

// Only the names listed here are rewritten; any other function of the library is called by its
// plain name.
#define EGifCloseFile K9_LAZY(k9lazy::Giflib, EGifCloseFile)
#define EGifOpen K9_LAZY(k9lazy::Giflib, EGifOpen)
#define EGifPutImageDesc K9_LAZY(k9lazy::Giflib, EGifPutImageDesc)
#define EGifPutLine K9_LAZY(k9lazy::Giflib, EGifPutLine)
#define EGifPutScreenDesc K9_LAZY(k9lazy::Giflib, EGifPutScreenDesc)
#define GifErrorString K9_LAZY(k9lazy::Giflib, GifErrorString)
#define GifMakeMapObject K9_LAZY(k9lazy::Giflib, GifMakeMapObject)
#define GifFreeMapObject K9_LAZY(k9lazy::Giflib, GifFreeMapObject)

// Both library headers are included before these defines, so their declarations keep the real
// names and only later uses are rewritten.
#define format_set_align K9_LAZY(k9lazy::Xlsxwriter, format_set_align)
#define format_set_bg_color K9_LAZY(k9lazy::Xlsxwriter, format_set_bg_color)
#define format_set_bold K9_LAZY(k9lazy::Xlsxwriter, format_set_bold)
#define format_set_font_color K9_LAZY(k9lazy::Xlsxwriter, format_set_font_color)
#define format_set_font_name K9_LAZY(k9lazy::Xlsxwriter, format_set_font_name)
#define format_set_font_size K9_LAZY(k9lazy::Xlsxwriter, format_set_font_size)
#define format_set_text_wrap K9_LAZY(k9lazy::Xlsxwriter, format_set_text_wrap)
#define format_set_underline K9_LAZY(k9lazy::Xlsxwriter, format_set_underline)
#define lxw_strerror K9_LAZY(k9lazy::Xlsxwriter, lxw_strerror)
#define workbook_add_format K9_LAZY(k9lazy::Xlsxwriter, workbook_add_format)
#define workbook_add_worksheet K9_LAZY(k9lazy::Xlsxwriter, workbook_add_worksheet)
#define workbook_close K9_LAZY(k9lazy::Xlsxwriter, workbook_close)
#define workbook_new_opt K9_LAZY(k9lazy::Xlsxwriter, workbook_new_opt)
#define worksheet_fit_to_pages K9_LAZY(k9lazy::Xlsxwriter, worksheet_fit_to_pages)
#define worksheet_freeze_panes K9_LAZY(k9lazy::Xlsxwriter, worksheet_freeze_panes)
#define worksheet_repeat_rows K9_LAZY(k9lazy::Xlsxwriter, worksheet_repeat_rows)
#define worksheet_set_column K9_LAZY(k9lazy::Xlsxwriter, worksheet_set_column)
#define worksheet_set_footer K9_LAZY(k9lazy::Xlsxwriter, worksheet_set_footer)
#define worksheet_set_paper K9_LAZY(k9lazy::Xlsxwriter, worksheet_set_paper)
#define worksheet_write_blank K9_LAZY(k9lazy::Xlsxwriter, worksheet_write_blank)
#define worksheet_write_rich_string K9_LAZY(k9lazy::Xlsxwriter, worksheet_write_rich_string)
#define worksheet_write_string K9_LAZY(k9lazy::Xlsxwriter, worksheet_write_string)
