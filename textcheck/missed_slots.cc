/*
 * Finds where an entry's data holds the English texts that missed slots lack, and puts each result
 * into words. The search takes each different text once, however many slots want it, and an index
 * leads from every slot back to the answer for its text. A slot whose text was found gets the
 * first place, a length to offer there and, if the place is the only one, a count of rival slots.
 * Results keep the order of the missed slots, and a slot with no answer keeps zero places.
 */
#include "textcheck/missed_slots.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "game/slot.h"
#include "textcheck/report.h"

namespace {

// The length offered for the first place of a text: the record's own where the
// data holds zero bytes from the text's end up to it, as the base file says
// and nothing there denies; else only the text in its frame, which is
// certain, and zeros_behind tells how many zero bytes follow.
std::uint32_t offered_length(EntryData& entry, const TextPlaces& place, std::uint32_t own_length,
                             std::uint64_t& zeros_behind) {
  const std::uint64_t framed = place.first_size + SLOT_FRAME_SIZE;
  const std::uint64_t most = std::numeric_limits<std::uint32_t>::max() - framed;
  // The count is capped so that the framed length plus the zero bytes still fits in 32 bits.
  zeros_behind = place.first_zeros_counted
                     ? std::min(place.first_zeros, most)
                     : zeros_from(entry.originals, entry.part_file, entry.part, entry.start,
                                  entry.end, place.first + framed, most);
  // The first test keeps the unsigned subtraction from wrapping. With 12 bytes framed and 6 zero
  // bytes behind, an own length of 16 needs 4 of them and is kept; 20 would need 8, so 12 is
  // offered and zeros_behind stays 6.
  if (own_length >= framed && own_length - framed <= zeros_behind) {
    zeros_behind = 0;
    return own_length;
  }
  return static_cast<std::uint32_t>(framed);
}

}  // namespace

std::vector<EnglishFound> find_missed_english(EntryData& entry,
                                              const std::vector<MissedSlot>& missed,
                                              std::vector<std::uint64_t> taken) {
  std::vector<EnglishFound> found(missed.size(), EnglishFound{0, {0, 0}, 0, 0});
  // Each text once: the slots that look for it, in the order of their texts.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < missed.size(); ++i) {
    if (missed[i].with_english) {
      order.push_back(i);
    }
  }
  // Sorting puts equal texts side by side, so a comparison with the last text kept is enough to
  // find a repeat.
  std::sort(order.begin(), order.end(), [&missed](std::size_t a, std::size_t b) {
    return missed[a].english.english < missed[b].english.english;
  });
  std::vector<const SoughtText*> sought;
  std::vector<std::size_t> sought_of(missed.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const SoughtText& text = missed[order[k]].english;
    // The pointers lead into missed, which must stay unchanged while they are used. The test of k
    // comes first because back() needs a vector that is not empty.
    if (k == 0 || text.english != sought.back()->english) {
      sought.push_back(&text);
    }
    sought_of[order[k]] = sought.size() - 1;
  }
  if (sought.empty()) {
    return found;
  }
  std::sort(taken.begin(), taken.end());
  const std::vector<TextPlaces> places =
      find_english_texts(entry.classes, entry.originals, entry.part_file, entry.part, entry.start,
                         entry.end, sought, taken);
  // The numbers of the slots whose only place is each offset.
  std::vector<std::pair<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>>> only_place_of;
  for (std::size_t i = 0; i < missed.size(); ++i) {
    if (missed[i].with_english && places[sought_of[i]].count == 1) {
      only_place_of.push_back(
          {places[sought_of[i]].first, {missed[i].string_offset, missed[i].slot_length}});
    }
  }
  // Records with the same numbers and the same place fold into one claim, so a slot named twice
  // does not count as its own rival.
  std::sort(only_place_of.begin(), only_place_of.end());
  only_place_of.erase(std::unique(only_place_of.begin(), only_place_of.end()), only_place_of.end());
  for (std::size_t i = 0; i < missed.size(); ++i) {
    if (!missed[i].with_english || places[sought_of[i]].count == 0) {
      continue;
    }
    const TextPlaces& place = places[sought_of[i]];
    EnglishFound& english = found[i];
    english.places = place.count;
    english.offered.offset = static_cast<std::uint32_t>(place.first);
    english.offered.length =
        offered_length(entry, place, missed[i].slot_length, english.zeros_behind);
    if (place.count == 1) {
      const auto first = std::lower_bound(
          only_place_of.begin(), only_place_of.end(), place.first,
          [](const auto& claim, std::uint64_t offset) { return claim.first < offset; });
      const auto last = std::upper_bound(
          first, only_place_of.end(), place.first,
          [](std::uint64_t offset, const auto& claim) { return offset < claim.first; });
      // The slot's own claim lies in this range, so the subtraction can't wrap. If slots 10 8 and
      // 20 8 share a place and 10 8 is recorded twice, two claims remain and sharing is 1 for
      // each.
      english.sharing = static_cast<std::size_t>(last - first) - 1;
    }
  }
  return found;
}

std::string found_words(const EnglishFound& found) {
  if (found.places == 0) {
    return "";
  }
  char numbers[40];
  std::snprintf(numbers, sizeof numbers, "%08X %08X", found.offered.offset, found.offered.length);
  std::string words = std::string("its English text is at ") + numbers;
  if (found.places > 1) {
    words += " and " + counted(found.places - 1, "more place", "more places");
  }
  if (found.zeros_behind > 0) {
    std::snprintf(numbers, sizeof numbers, "%08llX",
                  static_cast<unsigned long long>(found.offered.length + found.zeros_behind));
    words += std::string(" (zero bytes follow up to length ") + numbers + ")";
  }
  if (found.sharing > 0) {
    // find_missed_english sets sharing only for a text with a single place, so its results never
    // bring these words together with those about more places.
    words += ", the only place found for " + counted(found.sharing, "more slot", "more slots") +
             " of this file";
  }
  return words;
}
