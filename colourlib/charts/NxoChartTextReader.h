// The chart text reader: a CGATS-style keyword text (header keywords, field
// names between BEGIN_DATA_FORMAT and END_DATA_FORMAT, patch values between
// BEGIN_DATA and END_DATA, optionally a spectral emission block) into a colour
// data set. The reader picks one colour group of the fields (the wanted
// colour space, or a colorimetric one), reads ids and names, recognises the
// standard printing charts by their first word or by their device values and
// post-processes the set.
//
// The text is a stream of tokens (blanks, TABs, CR and LF separate them, a
// double quote starts or ends a stretch in which blanks belong to the token,
// a token beginning with "#" comments out the rest of its line); each run of
// as many tokens as there are field names is one row. Nothing is read past
// length bytes, and on every error no set is handed out.
#pragma once

#include "charts/NxoChartData.h"

#include <cstddef>

// 20003: null text or out; more than 20 recognised columns.
// 20203: data that is not text (without allowScrambled), a number that does
//        not read, a row outside the set, no patches, a data block that is
//        truncated or whose row count differs from NUMBER_OF_SETS, a
//        NUMBER_OF_SETS a standard chart forbids, a sample id given twice.
// 20704: no colour group for the wanted signature; a wanted signature other
//        than the declared one.
// 21002: memory short.
NxoErr nxoParseChartTextCore(const char* text, std::size_t length, NxoSignature signature, int readNames,
                             int allowScrambled, TestChartDataImplementation** out);
// Post-processing: 330 patches in rows of 22 become 288; a CMYK set without
// K becomes 'CMY ', one with only K becomes 'GRAY'; a colorimetric set is
// converted to a colorimetric wanted signature. declared is the signature
// the text gave its values in.
NxoErr nxoFinishChartData(TestChartDataInterface* set, NxoSignature declared, NxoSignature wanted);
// Core and post-processing; out (when not null) receives the set on success.
NxoErr nxoParseChartText(const char* text, std::size_t length, NxoSignature signature, int readNames,
                         int allowScrambled, TestChartDataImplementation** out);
// nxoParseChartText under each device signature ('CMYK', 'RGB ', 'CMY ',
// 'GRAY', '2CLR'..'FCLR') until one succeeds; with wanted given, a success
// under another signature counts as 20704 and the next one is tried.
NxoErr nxoParseChartTextAnySignature(const char* text, std::size_t length, NxoSignature wanted, int readNames,
                                     int allowScrambled, TestChartDataImplementation** out);

// The whole file through nxoParseChartText.
NxoErr nxoReadChartTextFile(const char* path, NxoSignature signature, int readNames, int allowScrambled,
                            TestChartDataImplementation** out);
// CxF documents go to the CxF import, everything else to the text reader.
NxoErr nxoLoadChartFile(const char* path, NxoSignature signature, int readNames, int allowScrambled,
                        TestChartDataImplementation** out);
NxoErr nxoLoadChartFileAnySignature(const char* path, NxoSignature wanted, int readNames, int allowScrambled,
                                    TestChartDataImplementation** out);

// The 46 media wedge patch names in the order of row length 1 or 2 (k 0..45),
// null otherwise.
const char* nxoWedgePatchNameInList(int list, int k);
constexpr int nxoWedgePatchCount = 46;
