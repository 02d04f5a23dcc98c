// Fuzzes the value decoder, the SMC client and the sampler with a service that answers whatever the
// input says: failed calls, non-zero result bytes, short records, sizes above 32, garbage types,
// NaN and infinite floats, absurd key and fan counts. Nothing may crash, hang or throw, and what
// reaches the store must stay within its ranges.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>

#include "core/sampling/sampler.h"
#include "core/smc/smc.h"
#include "core/smc/smc_sensors.h"

namespace kestrune {
namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class FuzzedIOKit : public IOKit {
public:
    explicit FuzzedIOKit(FuzzedDataProvider& data) : data_(data) {}

    Matching serviceMatching(const std::string& className) override { return {className}; }
    io_service_t getMatchingService(const Matching&) override { return data_.ConsumeIntegralInRange(0, 3); }
    kern_return_t serviceOpen(io_service_t, std::uint32_t, io_connect_t* connect) override {
        *connect = 7;
        return data_.ConsumeBool() ? 0 : data_.ConsumeIntegral<kern_return_t>();
    }
    kern_return_t objectRelease(io_object_t) override { return 0; }
    kern_return_t serviceClose(io_connect_t) override { return 0; }

    kern_return_t connectCallStructMethod(io_connect_t, std::uint32_t, const void* input, std::size_t,
                                          void* output, std::size_t* outputSize) override {
        // Bounds the work of one input: past it the service answers nothing, so even the largest
        // counts the client accepts end quickly.
        if (++exchanges_ > 5000 || data_.remaining_bytes() == 0)
            return static_cast<kern_return_t>(0xe00002bc);
        SMCKeyData in, out{};
        std::memcpy(&in, input, sizeof in);
        out.key = in.key;
        switch (data_.ConsumeIntegralInRange(0, 7)) {
            case 0:
                return data_.ConsumeIntegral<kern_return_t>() | 1;  // platform failure
            case 1:
                out.result = data_.ConsumeIntegral<std::uint8_t>();
                break;
            case 2:
                *outputSize = data_.ConsumeIntegralInRange<std::size_t>(0, sizeof out);
                break;
            default:
                break;
        }
        out.dataSize = data_.ConsumeBool() ? data_.ConsumeIntegralInRange<std::uint32_t>(0, 40)
                                           : data_.ConsumeIntegral<std::uint32_t>();
        static constexpr std::uint32_t types[] = {0x666c7420, 0x73703738, 0x66706532, 0x66703838, 0x75693820,
                                                  0x75693136, 0x75693332, 0x73693136, 0x09667074};
        out.dataType =
            data_.ConsumeBool() ? data_.PickValueInArray(types) : data_.ConsumeIntegral<std::uint32_t>();
        if (in.command == 8) out.key = data_.ConsumeIntegral<std::uint32_t>();
        auto bytes = data_.ConsumeBytes<std::uint8_t>(data_.ConsumeIntegralInRange(0, 32));
        std::copy(bytes.begin(), bytes.end(), out.bytes.begin());
        std::memcpy(output, &out, std::min(*outputSize, sizeof out));
        return 0;
    }

private:
    FuzzedDataProvider& data_;
    int exchanges_ = 0;
};

}  // namespace
}  // namespace kestrune

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kestrune;
    FuzzedDataProvider data(bytes, size);

    std::string type = data.ConsumeBytesAsString(data.ConsumeIntegralInRange(0, 6));
    auto raw = data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange(0, 40));
    SMC::decode(type, raw);
    std::uint32_t code = data.ConsumeIntegral<std::uint32_t>();
    std::string text = SMC::string(code);
    check(text.size() >= 4 && text.size() <= 12);

    FuzzedIOKit iokit(data);
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    for (int i = 0; i < 3; ++i) {
        SampleResult result = sampler.sample();
        for (const auto& [key, value] : result.readings()) check(value >= 1.0 && value <= 130.0);
        if (result.systemPower) check(*result.systemPower > 0 && *result.systemPower < 500);
        check(result.fans.size() <= static_cast<std::size_t>(SMC::maxFanCount));
        for (const auto& fan : result.fans) check(std::isfinite(fan.rpm) && std::isfinite(fan.maxRPM));
    }
    return 0;
}
