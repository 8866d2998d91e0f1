#include "titles/TitleRecordSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

constexpr std::int64_t kLowest = -(std::int64_t{1} << 60);
constexpr std::int64_t kHighest = (std::int64_t{1} << 60) - 1;

struct Shape
{
    const char* name;
    int count;
    // Codes drawn from low..low+spread-1, or the two ends of the 61-bit range when extremes is set.
    std::int64_t low;
    std::int64_t spread;
    bool extremes;
    // Stamps stored, and those of records of one code out of their appended order (titles replaced).
    bool stamps;
    bool replaced;
};

// Records as the title database appends them: title index = position; stamps rise with it unless
// titles were replaced since.
std::vector<TitleRecord> recordsOf(const Shape& shape, std::mt19937_64& random, std::vector<std::uint64_t>& stamps)
{
    std::vector<TitleRecord> records;
    for (int i = 0; i < shape.count; ++i) {
        std::int64_t code = shape.low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(shape.spread));
        if (shape.extremes && i % 3 != 2)
            code = i % 3 == 0 ? kLowest + (code - shape.low) : kHighest - (code - shape.low);
        records.push_back(TitleRecord{code, i % 5 == 0, i});
    }
    stamps.resize(static_cast<std::size_t>(shape.count));
    std::iota(stamps.begin(), stamps.end(), std::uint64_t{100});
    if (shape.replaced) {
        for (std::size_t t = 0; t < stamps.size(); t += 7)
            stamps[t] += 10 * stamps.size();
    }
    return records;
}

} // namespace

TEST(TitleRecordSort, OrdersByCodeThenByWhenTheTitleWasSet)
{
    const Shape shapes[] = {
        {"below the passes", 1000, 0, 50, false, true, false},
        {"12-digit codes, a quarter repeated", 40000, 100000000000LL, 30000, false, false, false},
        {"negative and positive, stamps stored", 40000, -20000, 40000, false, true, false},
        {"the whole 61-bit range", 30000, 0, 1000, true, false, false},
        {"one code only", 20000, 42, 1, false, true, false},
        {"replaced titles out of their appended order", 40000, 0, 5000, false, true, true},
        {"two records", 2, 5, 1, false, false, false},
    };
    std::mt19937_64 random(61);
    for (const Shape& shape : shapes) {
        std::vector<std::uint64_t> stamps;
        std::vector<TitleRecord> records = recordsOf(shape, random, stamps);
        const std::uint64_t* stampsGiven = shape.stamps ? stamps.data() : nullptr;
        const CodeThenStampLess less{stampsGiven};
        std::vector<TitleRecord> expected = records;
        std::sort(expected.begin(), expected.end(), less);

        sortTitleRecords(records.begin(), records.end(), stampsGiven);
        EXPECT_EQ(records, expected) << shape.name;
    }
}
