#pragma once
// DataFolderLock: one running game per data folder. Two games writing one save each keep their own
// copy of the money in memory, so the prizes of one are lost when the other writes. The lock is an
// advisory lock (flock) on "lapline.lock" beside prefs.db; the kernel drops it when the process
// ends, however it ends, so a crash never leaves the save locked.
//
// A folder where the lock file cannot be made (read-only, missing and uncreatable) is not locked:
// such a folder cannot be written by either game, so there is nothing to protect. Main thread.
#include <filesystem>
#include <string>

namespace lap {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "lapline.lock";

    enum class State {
        Held,        // this process holds the lock
        HeldByOther, // another process holds it: do not use this folder
        Unavailable, // no lock file could be made (see above); the game may go on
    };

    // Creates the folder when missing and tries the lock without waiting.
    explicit DataFolderLock(const std::filesystem::path& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return state_; }
    // Why the lock is Unavailable (for the log); empty otherwise.
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string reason_;
};

}  // namespace lap
