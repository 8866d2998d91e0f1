#include "titles/TitleRecordSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <future>

namespace {

constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
// Below this a comparison sort is quicker than passes over the buckets.
constexpr std::ptrdiff_t kWorthPasses = 4096;

using Counts = std::array<std::size_t, kBuckets>;

// Runs the two pieces of work at once, the first on a thread of its own when one can be started (else
// on this thread, once the second is done).
template <typename First, typename Second> void runInTwo(First first, Second second)
{
    std::future<void> other = std::async(std::launch::async | std::launch::deferred, first);
    second();
    other.get();
}

// Sorts by code only, without disturbing the order of records of one code: passes over the code's
// digits from the lowest, each pass a stable scatter from one array into the other, the two halves of
// the records counted and scattered on two threads (the first half's records of a digit before the
// second half's). The result ends in data.
class CodeRadixSort
{
public:
    CodeRadixSort(TitleRecord* data, std::size_t n) : m_data(data), m_n(n) {}

    void run()
    {
        const auto [low, high] = std::minmax_element(m_data, m_data + m_n, [](const TitleRecord& a, const TitleRecord& b) {
            return a.code < b.code;
        });
        m_low = static_cast<std::uint64_t>(low->code);
        const int bits = std::bit_width(static_cast<std::uint64_t>(high->code) - m_low);
        std::vector<TitleRecord> scratch(m_n);
        TitleRecord* in = m_data;
        TitleRecord* out = scratch.data();
        for (int shift = 0; shift < bits; shift += kDigitBits) {
            if (scatter(in, out, shift))
                std::swap(in, out);
        }
        if (in != m_data)
            std::copy_n(in, m_n, m_data);
    }

private:
    std::size_t digitOf(const TitleRecord& record, int shift) const
    {
        return static_cast<std::size_t>(((static_cast<std::uint64_t>(record.code) - m_low) >> shift) & (kBuckets - 1));
    }

    void count(const TitleRecord* in, std::size_t n, int shift, Counts& counts) const
    {
        counts.fill(0);
        for (std::size_t i = 0; i < n; ++i)
            ++counts[digitOf(in[i], shift)];
    }

    void place(const TitleRecord* in, std::size_t n, int shift, Counts& next, TitleRecord* out) const
    {
        for (std::size_t i = 0; i < n; ++i)
            out[next[digitOf(in[i], shift)]++] = in[i];
    }

    // One pass on the digit at shift; false when every record has the same digit (nothing to move).
    bool scatter(const TitleRecord* in, TitleRecord* out, int shift) const
    {
        const std::size_t half = m_n / 2;
        Counts first{};
        Counts second{};
        runInTwo([&] { count(in, half, shift, first); }, [&] { count(in + half, m_n - half, shift, second); });
        std::size_t position = 0;
        for (std::size_t d = 0; d < kBuckets; ++d) {
            const std::size_t inDigit = first[d] + second[d];
            if (inDigit == m_n)
                return false;
            first[d] = position;
            second[d] = position + (inDigit - second[d]);
            position += inDigit;
        }
        runInTwo([&] { place(in, half, shift, first, out); },
                 [&] { place(in + half, m_n - half, shift, second, out); });
        return true;
    }

    TitleRecord* m_data;
    std::size_t m_n;
    std::uint64_t m_low = 0;
};

} // namespace

void sortTitleRecords(std::vector<TitleRecord>::iterator first, std::vector<TitleRecord>::iterator last,
                      const std::uint64_t* stamps)
{
    const CodeThenStampLess less{stamps};
    if (last - first < kWorthPasses) {
        std::sort(first, last, less);
        return;
    }
    CodeRadixSort(&*first, static_cast<std::size_t>(last - first)).run();
    // Records of one code that were not in the order their titles were set still need the full sort.
    if (!std::is_sorted(first, last, less))
        std::sort(first, last, less);
}
