#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace rorodir {

// A text is a byte string of code page 437 characters.
using Text = std::string;

// a-z and the seven accented letters of code page 437; every other byte stays.
uint8_t UpperCaseChar(uint8_t c);
Text UpperCase(std::string_view text);
void UpperCaseInPlace(Text& text);

// Byte by byte as unsigned numbers; a text that begins the other is smaller.
// Negative, zero or positive.
int CompareText(std::string_view a, std::string_view b);

// Nearest whole number, an exact half to the even neighbour.
double RoundHalfEven(double value);

// MM-DD-YYYY.
Text DateText(const DosDate& date);
// HH:MM:SS, hundredths of 50 or more adding a second; 23:59:59.50 and later
// give 00:00:00.
Text TimeText(const DosTime& time);

}  // namespace rorodir
