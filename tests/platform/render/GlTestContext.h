#pragma once
// A display and a GL window for picture tests. Software GL is forced (LIBGL_ALWAYS_SOFTWARE=1,
// GALLIUM_DRIVER=llvmpipe) so results do not depend on the machine's GPU. Without a DISPLAY an
// Xvfb server is started for the test process (and stopped at its end); when none can be had the
// caller skips with the reason.
#include "platform/window/Window.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>


namespace lap::testing {

class DisplayServer {
public:
    // Ensures DISPLAY points at a server; "" on success, else why not.
    static std::string Ensure() {
        static DisplayServer server;
        return server.error_;
    }
    ~DisplayServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st = 0;
            waitpid(pid_, &st, 0);
        }
    }

private:
    DisplayServer() {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        const char* d = std::getenv("DISPLAY");
        if (d != nullptr && *d != '\0') return;
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe for Xvfb";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The server dies with the test process, even when that one crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            error_ = "no DISPLAY and Xvfb could not be started (install xvfb)";
            return;
        }
        char buf[32] = {};
        size_t n = 0;
        while (n + 1 < sizeof buf) {
            const ssize_t r = read(fds[0], buf + n, 1);
            if (r <= 0 || buf[n] == '\n') break;
            ++n;
        }
        close(fds[0]);
        buf[n] = '\0';
        if (n == 0) {
            error_ = "no DISPLAY, and Xvfb did not start (install xvfb)";
            return;
        }
        setenv("DISPLAY", (std::string(":") + buf).c_str(), 1);
    }
    pid_t pid_ = -1;
    std::string error_;
};

// Keeps the GL driver's libraries mapped to the end of the process (see GlLeakSuppressions.cpp,
// which every GL test binary links). Call after a context exists.
void PinDriverModules();

// Opens a GL window of the given drawable size; null and the reason when impossible.
inline std::unique_ptr<Window> OpenTestWindow(int width, int height, std::string& why) {
    why = DisplayServer::Ensure();
    if (!why.empty()) return nullptr;
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.resizable = false;
    o.vsync = false;
    o.title = "lapline test";
    auto w = Window::Create(o, &why);
    if (w) PinDriverModules();
    return w;
}

}  // namespace lap::testing
