// The single-file release's container reader: mutated containers, half of them with the trailer's hashes made to
// match the mutated bytes again so that the member table itself is read. Whatever is accepted names only plain
// relative paths, once each, inside the container, with bytes that match their SHA-256.
#include <cstring>

#include "ContainerReader.h"
#include "ContainerSamples.h"
#include "FuzzTargets.h"
#include "MemberName.h"
#include "SingleFileFormat.h"

namespace {

class SingleFileTarget : public FuzzTargetBase {
 public:
  bool Prepare() override {
    sample_ = SampleContainer();
    MemorySource source(sample_.data(), sample_.size());
    ContainerCheck check;
    return !sample_.empty() && CheckContainer(source, &check);
  }

  void Run(Random& random) override {
    Bytes input = sample_;
    const size_t payload = PayloadOffsetOf(input);
    const bool reseal = random.OneIn(2);
    if (reseal) {
      // Only the payload changes; the program and the trailer stay as packed, then the hashes follow.
      Bytes inner(input.begin() + payload, input.end() - kTrailerBytes);
      Mutate(inner, random, {"QSPAYLD1", "..\\", "C:", "CON", std::string(8, '\xFF'), std::string(8, '\0')}, 2);
      Bytes resealed(input.begin(), input.begin() + payload);
      resealed.insert(resealed.end(), inner.begin(), inner.end());
      resealed.insert(resealed.end(), input.end() - kTrailerBytes, input.end());
      input.swap(resealed);
      Reseal(input);
    } else {
      Mutate(input, random, {"QSSINGLE", "MZ", "PE", std::string(8, '\xFF')});
    }
    const BYTE* placed = buffer_.Place(input.data(), input.size());
    FUZZ_CHECK(placed || input.size() > kCapacity, &input, "input not placed");
    if (!placed) return;
    MemorySource source(placed, input.size());
    ContainerCheck check;
    if (!CheckContainer(source, &check)) {
      FUZZ_CHECK(check.fault != ContainerFault::None && check.members.empty(), &input, "refused without a fault");
      ++refused_;
      return;
    }
    ++accepted_;
    for (size_t i = 0; i < check.members.size(); ++i) {
      const ContainerMember& member = check.members[i];
      FUZZ_CHECK(IsSafeMemberName(member.name.c_str(), static_cast<DWORD>(member.name.size())), &input,
                 "accepted an unsafe name");
      FUZZ_CHECK(member.size <= kMaxMemberBytes && member.offset <= input.size() &&
                     member.size <= input.size() - member.offset,
                 &input, "member outside the container");
      Sha256 hash;
      hash.Update(placed + member.offset, static_cast<size_t>(member.size));
      BYTE digest[kSha256Bytes];
      hash.Final(digest);
      FUZZ_CHECK(std::memcmp(digest, member.sha256, kSha256Bytes) == 0, &input, "member bytes do not match");
      for (size_t j = 0; j < i; ++j)
        FUZZ_CHECK(!SameMemberName(member.name.c_str(), static_cast<DWORD>(member.name.size()),
                                   check.members[j].name.c_str(), static_cast<DWORD>(check.members[j].name.size())),
                   &input, "accepted a name twice");
    }
  }

  std::string Summary() const override {
    return ", " + std::to_string(accepted_) + " accepted, " + std::to_string(refused_) + " refused";
  }

 private:
  static constexpr size_t kCapacity = 64 * 1024;
  Bytes sample_;
  GuardedBuffer buffer_{kCapacity};
  unsigned accepted_ = 0;
  unsigned refused_ = 0;
};

}  // namespace

std::unique_ptr<FuzzTargetBase> MakeSingleFileTarget() { return std::make_unique<SingleFileTarget>(); }
