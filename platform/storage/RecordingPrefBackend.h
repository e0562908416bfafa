#pragma once
// RecordingPrefBackend: the headless twin of the preference store's file. It keeps the "stored"
// values in memory, records every write it accepted, and can be told to refuse writes (a full
// disk) to exercise the store's retry path. Shared state lives in a RecordingPrefBackend::Disk that
// the test keeps, so it outlives the backend the store owns and can seed a later store.
// Main thread only.
#include "platform/storage/PrefBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lap {

class RecordingPrefBackend final : public PrefBackend {
public:
    struct StoredValue {
        PrefType type = PrefType::Int;
        int32_t i = 0;
        float f = 0.0f;
        std::string str;
        bool operator==(const StoredValue&) const = default;
    };
    struct WriteRecord {
        bool clearAll = false;
        std::vector<std::string> keys;     // written keys, sorted
        std::vector<std::string> deleted;  // deleted keys, sorted
    };
    struct Disk {
        std::map<std::string, StoredValue> values;
        std::vector<WriteRecord> writes;  // accepted writes, in order
        int refusedWrites = 0;
        bool full = false;                // refuse writes while set
        bool wantsEverything = false;     // report wantsEverything() until the next accepted write
        int flushes = 0;
    };

    explicit RecordingPrefBackend(std::shared_ptr<Disk> disk) : disk_(std::move(disk)) {}

    void Load(const LoadSink& sink) override;
    [[nodiscard]] bool Write(const PrefChangeSet& changes) override;
    bool wantsEverything() const override { return disk_->wantsEverything; }
    [[nodiscard]] bool Flush() override;
    const std::string& lastError() const override { return error_; }
    std::string describe() const override { return "recording backend"; }

private:
    std::shared_ptr<Disk> disk_;
    std::string error_;
};

}  // namespace lap
