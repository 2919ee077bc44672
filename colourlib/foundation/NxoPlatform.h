// The platform code and what follows from it for texts and paths.
//
// Codes 0x2xxxx are the Windows family ("\r\n", "\\"), 0x3xxxx a platform
// with "\r" line ends; this build answers a code of its own for Linux, whose
// texts end lines with "\n" and whose paths use "/".
#pragma once

constexpr int nxoPlatformLinux = 0x40001;

int nxoPlatformCode();
const char* nxoLineEndFor(int platformCode);
const char* nxoPathSeparatorFor(int platformCode);
