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
