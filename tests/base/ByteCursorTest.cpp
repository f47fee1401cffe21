/*
 * Tests TByteCursor, a read position over a byte buffer. A table of single reads checks three
 * things for each case: the value read, the position afterwards, and that a read that does not fit
 * throws EReadError without moving the cursor. A second test checks Take, which hands out a
 * sub-cursor bounded to its own bytes while the outer cursor moves past them. Remaining must equal
 * the byte count minus Position after every case.
 */
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "base/ByteCursor.h"
#include "base/Exceptions.h"

namespace {

using TBytes = std::vector<uint8_t>;

// One read from a cursor standing at `start`: the value it gives (every
// field fits a double exactly) and where the cursor stands after it; or no
// value when it must raise EReadError, and then the cursor stays at start.
struct TReadCase {
    const char* Name;
    TBytes Bytes;
    size_t Start;
    // Each reader is one of the field readers or a lambda that combines Skip, Seek or Take with a
    // read. The comma expressions in those lambdas yield 0.0 once the action is done.
    std::function<double(TByteCursor&)> Read;
    std::optional<double> Value;
    size_t End;
};

double U8(TByteCursor& c) { return c.U8(); }
double U16LE(TByteCursor& c) { return c.U16LE(); }
double U16BE(TByteCursor& c) { return c.U16BE(); }
double U32LE(TByteCursor& c) { return c.U32LE(); }
double U32BE(TByteCursor& c) { return c.U32BE(); }
double I32LE(TByteCursor& c) { return c.I32LE(); }
double DoubleLE(TByteCursor& c) { return c.DoubleLE(); }

// Names the std::nullopt of the Value column, so a row reads as a refusal.
const std::nullopt_t Refused = std::nullopt;

TEST(ByteCursorTest, ReadsFieldsInBothByteOrdersAndNeverPastTheEnd)
{
    // Little-endian puts the low byte first, so {0x34, 0x12} reads as 0x1234, and big-endian reads
    // it as 0x3412. The u32 rows start at 1, past a pad byte, so a read that ends exactly at the
    // last byte is accepted. In the SIZE_MAX rows, position 1 plus the count wraps to 0, and the
    // request must still be refused.
    const TReadCase cases[] = {
        {"u8 of the last byte", {0x00, 0xAB}, 1, U8, 0xAB, 2},
        {"u8 one past the end", {0x00, 0xAB}, 2, U8, Refused, 2},
        {"u8 of no bytes", {}, 0, U8, Refused, 0},
        {"u16 little-endian", {0x34, 0x12}, 0, U16LE, 0x1234, 2},
        {"u16 big-endian", {0x34, 0x12}, 0, U16BE, 0x3412, 2},
        {"u16 with one byte left", {0x01, 0x02, 0x03}, 2, U16LE, Refused, 2},
        {"u16 big-endian with one byte left", {0x01, 0x02, 0x03}, 2, U16BE, Refused, 2},
        {"u32 little-endian up to the end", {0xFF, 0xEF, 0xBE, 0xAD, 0xDE}, 1, U32LE, 0xDEADBEEF, 5},
        {"u32 big-endian up to the end", {0xFF, 0xDE, 0xAD, 0xBE, 0xEF}, 1, U32BE, 0xDEADBEEF, 5},
        {"u32 little-endian one byte short", {0xEF, 0xBE, 0xAD}, 0, U32LE, Refused, 0},
        {"u32 big-endian one byte short", {0xFF, 0xDE, 0xAD, 0xBE}, 1, U32BE, Refused, 1},
        {"i32 negative", {0xFE, 0xFF, 0xFF, 0xFF}, 0, I32LE, -2, 4},
        {"i32 largest", {0xFF, 0xFF, 0xFF, 0x7F}, 0, I32LE, 2147483647, 4},
        {"i32 smallest", {0x00, 0x00, 0x00, 0x80}, 0, I32LE, -2147483648.0, 4},
        {"double 1.5", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 0, DoubleLE, 1.5, 8},
        {"double -1.25 after a byte", {0x55, 0, 0, 0, 0, 0, 0, 0xF4, 0xBF}, 1, DoubleLE, -1.25, 9},
        {"double one byte short", {0, 0, 0, 0, 0, 0, 0xF8}, 0, DoubleLE, Refused, 0},
        {"skip to the end", {1, 2, 3}, 1, [](TByteCursor& c) { return c.Skip(2), 0.0; }, 0, 3},
        {"skip one past the end", {1, 2, 3}, 1, [](TByteCursor& c) { return c.Skip(3), 0.0; }, Refused, 1},
        {"skip of the largest count", {1, 2, 3}, 1, [](TByteCursor& c) { return c.Skip(SIZE_MAX), 0.0; }, Refused, 1},
        {"seek back", {1, 2, 3}, 2, [](TByteCursor& c) { return c.Seek(0), c.U8(); }, 1, 1},
        {"seek to the end", {1, 2, 3}, 0, [](TByteCursor& c) { return c.Seek(3), 0.0; }, 0, 3},
        {"seek one past the end", {1, 2, 3}, 1, [](TByteCursor& c) { return c.Seek(4), 0.0; }, Refused, 1},
        {"seek far past the end", {1, 2, 3}, 1, [](TByteCursor& c) { return c.Seek(SIZE_MAX), 0.0; }, Refused, 1},
        {"seek within no bytes", {}, 0, [](TByteCursor& c) { return c.Seek(0), 0.0; }, 0, 0},
        {"seek past no bytes", {}, 0, [](TByteCursor& c) { return c.Seek(1), 0.0; }, Refused, 0},
        {"take the rest", {1, 2, 3}, 1, [](TByteCursor& c) { return double(c.Take(2).Size()); }, 2, 3},
        {"take one past the end", {1, 2, 3}, 1, [](TByteCursor& c) { return double(c.Take(3).Size()); }, Refused, 1},
        {"take nothing of no bytes", {}, 0, [](TByteCursor& c) { return double(c.Take(0).Size()); }, 0, 0},
    };
    for (const TReadCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TByteCursor cursor(test.Bytes);
        // Every Start in the table lies within or at the end of its bytes, so this Seek never
        // throws.
        cursor.Seek(test.Start);
        if (test.Value) {
            EXPECT_EQ(test.Read(cursor), *test.Value);
            EXPECT_EQ(cursor.Position(), test.End);
        } else {
            EXPECT_THROW(test.Read(cursor), EReadError);
            // A refused read leaves the position where Seek put it, so a failed multi-byte read
            // consumes nothing.
            EXPECT_EQ(cursor.Position(), test.Start);
        }
        EXPECT_EQ(cursor.Remaining(), test.Bytes.size() - cursor.Position());
    }
}

TEST(ByteCursorTest, TakenBytesAreACursorOfTheirOwn)
{
    const TBytes bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    TByteCursor cursor(bytes);
    cursor.Skip(1);
    TByteCursor part = cursor.Take(3);
    // Take(3) from position 1 moves the outer cursor to 4. The part covers bytes 1 to 3 and starts
    // at its own position 0.
    EXPECT_EQ(cursor.Position(), 4u);
    EXPECT_EQ(part.Position(), 0u);
    EXPECT_EQ(part.Size(), 3u);
    // The part's Here is the outer buffer's address at offset 1, so it views the same bytes.
    EXPECT_EQ(part.Here(), bytes.data() + 1);
    EXPECT_EQ(part.U16BE(), 0x2233);
    // The bytes after the part are the outer cursor's, not the part's.
    EXPECT_THROW(part.U16BE(), EReadError);
    // After two of its three bytes are read, one byte remains. Both U16BE and Seek(4) reach beyond
    // the part's size of 3, and the failed calls leave 0x44 still readable.
    EXPECT_THROW(part.Seek(4), EReadError);
    EXPECT_EQ(part.U8(), 0x44);
    EXPECT_EQ(cursor.U16BE(), 0x5566);
}

}  // namespace
