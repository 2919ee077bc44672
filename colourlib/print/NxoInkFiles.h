// Ink descriptions from measurement files: an ink's spectrum printed on a
// paper and that paper's spectrum, from a CxF document or from the ink
// measurement text format.
//
// The text format is read line by line (after a UTF-8 byte-order mark that
// opens it); in a line key=value the key is the text before the first "="
// without the blanks around it, the value the text after that "=":
//   [MeasValue] / [MeasValuePaper] / [anything else]   sections (a "[" as
//                                     first or second character)
//   ID="<text>"                       starts a block (the key ID and a
//                                     value that begins with a quote after
//                                     blanks; DeviceID= or GUID= do not);
//                                     its kind comes from the text
//                                     ("Target color on black substrate",
//                                     "Recipe: measured", "Recipe on black
//                                     substrate: measured" or "...
//                                     calculated"), else from its place:
//                                     the file's first block is the ink, a
//                                     block in [MeasValuePaper] the paper
//   ...Remission=<36 numbers>         a spectrum of the current block (a
//                                     key that ends in Remission; blanks,
//                                     TABs, commas or semicolons between
//                                     the numbers)
// The name of an ink or paper block is its ID value from after the quote up
// to the one before the last character (ID="Cyan" gives Cyan); a shorter
// value gives no name. The ink's spectrum is the last measured recipe's;
// without one, the first later block's (a block without a recipe text that
// follows the first block, a target or a measured recipe), which wins over
// the first block's.
#pragma once

#include "foundation/NxoResult.h"
#include "print/NxoSpectralInk.h"

#include <cstddef>

constexpr NxoErr nxoErrInkFileOpen = 20201;   // the ink file cannot be opened
constexpr NxoErr nxoErrInkIncomplete = 20003; // the ink or the paper spectrum is missing
constexpr NxoErr nxoErrNoCxfAdapter = 21524;  // no CxF adapter can be made

// A CxF document (by the file's content) or an ink measurement text.
NxoErr nxoLoadInkFile(const char* path, spectralInk* ink);
NxoErr nxoReadInkCxF(const char* path, spectralInk* ink);
// The ink is cleared (names too), then filled with what the text holds; 0
// when both spectra were found, else 20003 (the one found is still set).
NxoErr nxoReadInkText(const char* path, spectralInk* ink);
NxoErr nxoParseInkText(const char* text, std::size_t length, spectralInk* ink);
// The 36 numbers of a "Remission=" value (blanks, TABs, commas or
// semicolons between them) into spectrum: true only when there are exactly
// 36, each finite, and nothing else.
bool nxoParseRemission(const char* text, double* spectrum);
