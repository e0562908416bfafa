// No sound device: the sound library is configured with a wave writer that has no file, so every
// device open fails, as on a machine without sound. The game must start, run and say so once.
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/OpenALBackend.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace lap;

namespace {
const bool gConfigured = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("lapline-nodev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto conf = dir / "nodevice.conf";
    std::ofstream(conf) << "[general]\nchannels = stereo\n[wave]\nfile =\n";
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    return true;
}();
}  // namespace

TEST(OpenALNoDevice, OpenReportsWhyAndCreateFallsBackSilentlyWithOneLogLine) {
    ASSERT_TRUE(gConfigured);
    std::string why;
    EXPECT_EQ(OpenALBackend::Open({}, &why), nullptr);
    EXPECT_FALSE(why.empty());

    LogCapture log;
    Engine engine;
    AudioSystem* audio = engine.AddSystem<AudioSystem>(CreateAudioBackend());
    EXPECT_FALSE(audio->backend().hasDevice());
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(&audio->backend()), nullptr);
    EXPECT_EQ(log.count("running silent"), 1) << log.text();

    // The game goes on: sources play (and end) as if heard, frames run, nothing more is logged.
    GameObject* cam = engine.activeScene().CreateGameObject("Main Camera");
    cam->AddComponent<AudioListener>();
    auto* src = engine.activeScene().CreateGameObject("GameUI")->AddComponent<AudioSource>();
    src->setClip(ClipSynth::Shared().Get(SynthSound::CountdownBeep));
    src->Play();
    engine.RunFrames(3);
    EXPECT_TRUE(src->isPlaying());
    engine.RunFrames(12);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(log.count("running silent"), 1);
    EXPECT_EQ(log.count("[warn]") + log.count("[error]"), log.count("running silent")) << log.text();
}
