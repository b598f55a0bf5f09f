// SPDX-License-Identifier: MIT
// Text cut into lines as it comes, in pieces of any size: the one line
// loop of the command's readers; the one rule for a blank line; reading an
// integer from a line's text, and quoting a line in a message.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lumask {

// The length to which a message cuts the text it quotes (QuoteText).
inline constexpr size_t QuoteLength = 40;

// `text` in double quotes for a message: cut to 40 bytes ("..." then
// follows the closing quote), quotes, backslashes and every byte that is
// not printable ASCII escaped, so that binary input prints as one clean line.
std::string QuoteText(std::string_view text);
// Appends `byte` as "\xNN", the form in which messages show a byte that
// does not print.
void AppendHexEscape(std::string& text, unsigned char byte);

enum class TNumberRead { Ok, NotANumber, OutOfRange };

// Reads the whole of `text` as a 32-bit decimal integer: an optional "+" or
// "-" and one or more decimal digits, nothing else (no blanks, no base
// prefix). Digits whose value lies outside the 32-bit signed range give
// OutOfRange, however many there are.
TNumberRead ReadInt32(std::string_view text, int32_t& value);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A blank line: blanks (spaces and tabs), then at most the CR of a CR LF.
// It separates the blocks of the command's own format and is skipped
// everywhere else; TLineSplitter hands it over with empty text.
inline bool IsBlankLine(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    return i == line.size() || (i + 1 == line.size() && line[i] == '\r');
}

// A line as TLineSplitter hands it over: its leading blanks (`indent` of
// them) and the CR of a CR LF removed, so that its text is empty exactly
// when it is blank. A line over the splitter's limit comes with tooLong and
// only its first QuoteLength + 1 bytes.
struct TLine {
    std::string_view text;
    int64_t number = 0;
    size_t indent = 0;
    bool tooLong = false;

    bool Blank() const { return text.empty(); }
};

// Cuts text into lines at LF and hands each to handler(const TLine&);
// lines are numbered from firstLine (text cut from further on in an
// input), every line counted. A line longer than the limit, counted from
// its first non-blank byte to its end without its CR, is handed over as
// soon as it is known to be, so that an input without line breaks cannot
// fill the memory. With `comments`, lines whose first non-blank byte is "#"
// are dropped whatever their length. Lines that lie whole in a piece are
// handed over where they lie, without a copy.
class TLineSplitter {
public:
    TLineSplitter(size_t maxLength, bool comments, int64_t firstLine = 1)
        : m_max(maxLength), m_comments(comments), m_line(firstLine) {}

    template <class Handler>
    void Feed(std::string_view text, Handler&& handler) {
        while (!text.empty()) {
            const void* lf = std::memchr(text.data(), '\n', text.size());
            if (!lf) {
                Keep(text, handler);
                return;
            }
            const size_t n = size_t(static_cast<const char*>(lf) - text.data());
            if (m_open) {
                Keep(text.substr(0, n), handler);
                EndKept(handler);
            } else {
                Hand(text.substr(0, n), 0, handler);
            }
            text.remove_prefix(n + 1);
            ++m_line;
        }
    }

    // The last line, where the text does not end with LF.
    template <class Handler>
    void Finish(Handler&& handler) {
        if (m_open) EndKept(handler);
    }

private:
    template <class Handler>
    void Hand(std::string_view line, size_t indent, Handler& handler) {
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i])) ++i;
        line.remove_prefix(i);
        indent += i;
        if (m_comments && !line.empty() && line[0] == '#') return;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > m_max)
            handler(TLine{line.substr(0, QuoteLength + 1), m_line, indent, true});
        else
            handler(TLine{line, m_line, indent, false});
    }

    // A piece of a line whose end is not in it yet. Leading blanks and
    // comments are dropped as they come; what is kept is bounded, and a
    // line too long is handed over as soon as it is, not at its end.
    template <class Handler>
    void Keep(std::string_view piece, Handler& handler) {
        m_open = true;
        if (m_drop) return;
        if (m_partial.empty()) {
            size_t i = 0;
            while (i < piece.size() && IsBlank(piece[i])) ++i;
            m_indent += i;
            piece.remove_prefix(i);
            if (piece.empty()) return;
            if (m_comments && piece[0] == '#') {
                m_drop = true;
                return;
            }
        }
        // One byte more than the longest line: its CR may be there.
        if (m_partial.size() + piece.size() > m_max + 1) {
            m_partial.append(piece.substr(0, QuoteLength + 1));
            m_drop = true;
            handler(TLine{std::string_view(m_partial).substr(0, QuoteLength + 1), m_line, m_indent, true});
            return;
        }
        m_partial.append(piece);
    }

    template <class Handler>
    void EndKept(Handler& handler) {
        if (!m_drop) Hand(m_partial, m_indent, handler);
        m_partial.clear();
        m_indent = 0;
        m_open = m_drop = false;
    }

    size_t m_max;
    bool m_comments;
    int64_t m_line;
    // The line that the last piece left unfinished: its bytes from the
    // first non-blank one, and the blanks before them.
    std::string m_partial;
    size_t m_indent = 0;
    bool m_open = false;
    // Its bytes are dropped up to its LF: a comment, or a line too long.
    bool m_drop = false;
};

}  // namespace lumask
