// libFuzzer target over the package, chapter and configuration readers.
#include "fuzz/DataReadersFuzz.h"

#include "src/data/DataLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        Qel::DataLog::SetHook([](Qel::DataLogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    QelFuzz::RunDataReaders(data, size);
    return 0;
}
