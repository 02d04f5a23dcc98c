#pragma once
// Hardware whose key table can change while the program runs: chips that come, go or are renumbered (a
// module reload, a GPU reset, a hot-plug). Asked on the sampling queue before each sample.
namespace kestrune {

class KeyTableChanges {
public:
    virtual ~KeyTableChanges() = default;
    // Looks at the machine again when it has been told the machine changed, or when `periodic` (the
    // sampler's periodic discovery); true when the keys it serves changed, so that the client must
    // start over (keys and their types may differ).
    virtual bool refresh(bool periodic) = 0;
};

}  // namespace kestrune
