// Command lines as one text, split into arguments without a shell:
// blanks and TABs separate arguments; double quotes group blanks into an
// argument and are removed; 2n backslashes before a quote give n backslashes
// and the quote acts, 2n+1 give n backslashes and a literal quote; other
// backslashes are literal.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> nxoSplitCommandLine(const std::string& line);
// The inverse: an argument quoted so that splitting gives it back.
std::string nxoQuoteArgument(const std::string& argument);
