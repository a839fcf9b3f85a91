#pragma once

#include <QByteArray>
#include <QIODevice>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace figure {

// A number without the locale (the formats want a point), at most `decimals` after it, trailing
// zeros dropped; a number that is not finite is written as 0.
inline void appendNumber(std::string& text, double value, int decimals) {
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    // Most numbers are small: written from a whole number of units of the last place, which
    // is several times quicker than the general conversion.
    static constexpr std::array<double, 7> kScales = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (decimals >= 0 && decimals < static_cast<int>(kScales.size()) && std::abs(value) < 1e9) {
        long long units = std::llround(value * kScales[static_cast<std::size_t>(decimals)]);
        if (units == 0) {
            text += '0';
            return;
        }
        if (units < 0) {
            text += '-';
            units = -units;
        }
        std::array<char, 24> digits{};
        int length = 0;
        int places = decimals;
        // Trailing zeros of the fraction say nothing.
        while (places > 0 && units % 10 == 0) {
            units /= 10;
            --places;
        }
        do {
            if (length == places && places > 0) {
                digits[static_cast<std::size_t>(length++)] = '.';
            }
            digits[static_cast<std::size_t>(length++)] = static_cast<char>('0' + units % 10);
            units /= 10;
        } while (units > 0 || length <= places);
        while (length-- > 0) {
            text += digits[static_cast<std::size_t>(length)];
        }
        return;
    }
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        text += '0';
        return;
    }
    const char* last = end;
    if (decimals > 0) {
        while (last > digits.data() && last[-1] == '0') {
            --last;
        }
        if (last > digits.data() && last[-1] == '.') {
            --last;
        }
    }
    if (last - digits.data() == 2 && digits[0] == '-' && digits[1] == '0') {
        text += '0';
        return;
    }
    text.append(digits.data(), static_cast<std::size_t>(last - digits.data()));
}

// Text written to a device a chunk at a time, so a large figure is never held whole.
class TextOut {
public:
    explicit TextOut(QIODevice& device) : device_(device) { text_.reserve(kChunk + 4096); }

    TextOut& operator<<(const char* text) {
        text_ += text;
        return *this;
    }
    TextOut& operator<<(char c) {
        text_ += c;
        return *this;
    }
    TextOut& operator<<(const QByteArray& text) {
        text_.append(text.constData(), static_cast<std::size_t>(text.size()));
        return *this;
    }
    void number(double value, int decimals) { appendNumber(text_, value, decimals); }

    // Sends what is held once it passes a chunk, or all of it; false once a write failed.
    bool flush(bool all = false) {
        if (ok_ && !text_.empty() && (all || text_.size() >= kChunk)) {
            const auto size = static_cast<qint64>(text_.size());
            ok_ = device_.write(text_.data(), size) == size;
            text_.clear();
        }
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 16;

    QIODevice& device_;
    std::string text_;
    bool ok_ = true;
};

} // namespace figure
