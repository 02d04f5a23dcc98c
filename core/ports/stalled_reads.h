#pragma once
// What the hardware behind the controller has stopped answering: sensors whose read is stuck past its
// deadline. Asked on the sampling queue, after a sample's reads, to name the culprit in the error text.
#include <string>
#include <vector>

namespace kestrune {

class StalledReads {
public:
    virtual ~StalledReads() = default;
    // Names a user recognises ("nvme Composite"); empty while everything answers.
    virtual std::vector<std::string> notAnswering() const = 0;
};

}  // namespace kestrune
