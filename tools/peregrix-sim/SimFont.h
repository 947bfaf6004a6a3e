#pragma once
// The simulated display's font: 3 x 5 dot capitals, digits and a few signs,
// 4 dots apart, 6 dots a line. Lower-case letters are drawn as capitals;
// characters without a glyph as a blank.

#include <string_view>

class CDisplayImage;

namespace SimFont {

constexpr int kAdvance = 4; // dots from one character to the next
constexpr int kLineHeight = 6; // dots from one line to the next

// Draws text with its top left corner at (x, y); dots outside the display are
// dropped. inverse draws dark characters on a lit band.
void DrawText(CDisplayImage& image, int x, int y, std::string_view text, bool inverse = false);

} // namespace SimFont
