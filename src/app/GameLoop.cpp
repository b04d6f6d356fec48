#include "app/GameLoop.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/Quality.h"
#include "core/EventTrace.h"
#include "core/GP.h"
#include "core/GameProgressionManager.h"
#include "game/GameSetup.h"
#include "demo/DemoScene.h"
#include "platform/App.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/display/Display.h"
#include "platform/input/PointerTimeline.h"
#include "platform/input/SdlKeyboard.h"
#include "platform/input/SdlPointer.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiRenderer.h"
#include "presentation/SettingManager.h"
#include "stages/ResourceLoad.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/Browser.h"
#endif

// Under the address sanitizer every allocation is freed, so its leak check stays exact.
#if defined(__SANITIZE_ADDRESS__)
#define UNEARTH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNEARTH_LEAK_CHECKED 1
#endif
#endif
#ifndef UNEARTH_LEAK_CHECKED
#define UNEARTH_LEAK_CHECKED 0
#endif

namespace unearth {

namespace fs = std::filesystem;

namespace {

// A long stall (a dragged window, a breakpoint) must not turn into one huge step.
constexpr float kMaxWallFrameTime = 0.1f;

fs::path ExecutableDir() {
  char* base = SDL_GetBasePath();
  if (!base) return fs::current_path();
  fs::path dir(base);
  SDL_free(base);
  return dir;
}

// --content, else a content folder beside the executable (an installed game), else the
// source tree's (a build directory).
fs::path ContentDir(const Options& o) {
  if (!o.contentDir.empty()) return o.contentDir;
  const fs::path beside = ExecutableDir() / "content";
  if (fs::is_directory(beside)) return beside;
  return fs::path(UNEARTH_CONTENT_DIR);
}

// Build outputs the content refers to (rasterised art, fonts): beside the executable.
fs::path GeneratedDir() {
  const fs::path beside = ExecutableDir() / "generated";
  if (fs::is_directory(beside)) return beside;
  return fs::path(UNEARTH_GENERATED_DIR);
}

platform::PrefsStore OpenPrefs(const Options& o) {
  if (o.prefsMemory) return platform::PrefsStore::OpenMemory();
  return platform::PrefsStore::OpenFile(o.prefsPath.empty() ? platform::PrefsStore::DefaultPath() : o.prefsPath);
}

// The screenshot folder, made now so a run that cannot write there fails before it plays.
void PrepareOutDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error("--out: cannot create the folder '" + dir + "' (" + ec.message() + ")");
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("--out: '" + dir + "' is not a folder");
  if (access(dir.c_str(), W_OK) != 0) {
    throw std::runtime_error("--out: cannot write in the folder '" + dir + "' (" + std::strerror(errno) + ")");
  }
}

std::string ScreenshotName(std::uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
  return name;
}

}  // namespace

struct GameLoop::State {
  Options options;
  platform::PrefsStore prefs;
  platform::AppServices app;
  std::optional<platform::PointerTimeline> replay;
  std::optional<platform::PointerTimeline> record;
  std::unique_ptr<AutoPlayer> bot;
  platform::SdlPointer pointer;
  platform::SdlKeyboard keyboard;
  std::unique_ptr<platform::Display> display;
  // Before the scene, so it outlives the sounds the scene's managers started.
  std::unique_ptr<platform::audio::AudioSystem> audio;
  platform::ComponentRegistry registry;
  std::unique_ptr<platform::Content> content;
  std::unique_ptr<platform::Scene> scene;
  std::unique_ptr<platform::Renderer> renderer;
  std::unique_ptr<platform::UiRenderer> ui;
  std::size_t nextScreenshot = 0;
  std::FILE* profile = nullptr;  // --profile: one line of phase times a frame
  std::clock_t profileClock = 0;  // the process's CPU clock at the last profile line
  std::optional<Quality> quality;  // when drawing
  int qualityChangesSeen = 0;      // the settings panel's changes already applied
  std::optional<float> fixedDt;
  // A replay of a window's recording: each frame takes the time it took when recorded.
  bool replayFrameTimes = false;
  std::chrono::steady_clock::time_point lastFrameStart;
  bool started = false;
  bool failed = false;
  bool quit = false;
  bool placementKept = false;

  explicit State(const Options& o) : options(o), prefs(OpenPrefs(o)) {}

  // One frame with its UI into the display: the 3D at the render scale, the screen UI over
  // it at the drawable's size; nothing without rendering.
  void Draw(platform::Vec2i drawableSize) {
    if (!renderer) return;
    display->BeginFrame();
    renderer->Render(*scene, display->SceneSize(),
                     [this](const platform::Mat4& viewProj) { ui->DrawWorld(*scene, viewProj); });
    display->BeginOverlay();
    ui->DrawScreen(*scene, drawableSize);
    display->Present();
  }

  // Render scale, multisampling and shadows as the quality level says; the trace records
  // each choice.
  void ApplyQuality(const char* why) {
    const QualityLevel& q = quality->Current();
    display->SetRenderScale(q.renderScale);
    display->SetSamples(q.samples);
    renderer->SetShadowsEnabled(q.shadows);
    renderer->SetShadowMapSize(q.shadowMap);
    EventTrace::Emit("quality", {{"level", q.name},
                                 {"auto", quality->Auto()},
                                 {"why", why},
                                 {"renderScale", q.renderScale},
                                 {"samples", q.samples},
                                 {"shadowMap", q.shadows ? q.shadowMap : 0},
                                 {"frameMs", quality->LastMedianSeconds() * 1e3}});
  }
};

GameLoop::GameLoop(const Options& options) : s_(std::make_unique<State>(options)) {
  State& s = *s_;
  s.app.SetPrefs(&s.prefs);
  if (!options.tracePath.empty()) EventTrace::Open(options.tracePath);
  EventTrace::Attach(s.app);

  if (options.bot) {
    AutoPlayer::Settings settings;
    settings.stages = options.stages;
    // With the trace on stdout the stage lines would break its one-object-a-line form.
    s.bot = std::make_unique<AutoPlayer>(settings, options.TraceToStdout() ? stderr : stdout);
  }
  if (options.resourceLoad) throw std::runtime_error("--resource-load is a command of its own, run by RunGame");

  // The seed: --seed, else the replayed run's, else fresh.
  std::uint64_t seed = 0;
  if (!options.replayPath.empty()) s.replay = platform::PointerTimeline::Load(options.replayPath);
  if (options.seed)
    seed = *options.seed;
  else if (s.replay)
    seed = s.replay->Seed();
  else
    seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  // --seed and --fixed-dt win over a replayed file's own, so a recording can be tried
  // under other conditions. A headless recording runs at a fixed frame time; a window's
  // keeps the wall-clock times of its frames and writes each down, so its replay sees
  // the same frames at the speed they were played.
  s.fixedDt = options.fixedDt;
  if (!s.fixedDt && s.replay && s.replay->HasOwnFrameTimes())
    s.replayFrameTimes = true;
  else if (!s.fixedDt && s.replay)
    s.fixedDt = s.replay->FrameTime();
  if (!s.fixedDt && !options.recordPath.empty() && options.headless) s.fixedDt = 1.0f / 60.0f;
  if (!options.recordPath.empty()) s.record.emplace(seed, s.fixedDt.value_or(1.0f / 60.0f));

  platform::Display::Options displayOptions;
  displayOptions.width = options.width;
  displayOptions.height = options.height;
  displayOptions.headless = options.headless;
  displayOptions.render = !options.noRender;
  // Headless frames are for checks and screenshots, where llvmpipe pays for every sample.
  if (options.headless && options.quality.empty()) displayOptions.samples = 0;
  // A window opens where the player left it.
  if (!options.headless) {
    displayOptions.savedPlacement = platform::WindowPlacement::Load(s.prefs);
    displayOptions.sizeAsked = options.sizeAsked;
  }
  s.display = platform::Display::Create(displayOptions);
  const platform::Vec2i size = s.display->DrawableSize();
  s.app.SetScreenSize(size.x, size.y);

  platform::audio::AudioSystem::Options audioOptions;
  audioOptions.openDevice = !options.headless;
  audioOptions.wavPath = options.audioOutPath;
#ifdef __EMSCRIPTEN__
  audioOptions.waitForGesture = true;  // browsers allow sound only after a touch
  audioOptions.bufferFrames = 1024;    // what a browser's audio callback can keep up with
#endif
  s.audio = std::make_unique<platform::audio::AudioSystem>(audioOptions);
  s.app.SetAudio(s.audio.get());

  s.scene = std::make_unique<platform::Scene>(&s.app);
  s.scene->Seed(seed);

  s.registry.RegisterPlatformTypes();
  if (!options.demoScene) RegisterGameComponents(s.registry);
  const fs::path contentDir = ContentDir(options);
  if (!fs::is_directory(contentDir)) throw std::runtime_error("content folder not found: " + contentDir.string());
  const fs::path generatedDir = GeneratedDir();
  s.content = std::make_unique<platform::Content>(contentDir, generatedDir, s.registry);
  platform::SetUiFontDirectory((generatedDir / "fonts").string());

  if (options.demoScene)
    BuildDemoScene(*s.scene, s.content.get());
  else
    LoadGameScene(*s.scene, *s.content);

  if (s.display->HasGl()) {
    s.renderer = std::make_unique<platform::Renderer>();
    s.ui = std::make_unique<platform::UiRenderer>();
    // --quality, else the player's choice in the settings (a window), else, headless, high
    // without multisampling (frames for checks and screenshots).
    const std::string chosen = !options.quality.empty() ? options.quality
                               : options.headless       ? "high"
                                                        : SettingManager::QualityChoice(s.prefs);
    s.quality.emplace(chosen);
    if (!options.headless || !options.quality.empty()) s.ApplyQuality("start");
  }
  // Some systems hold the event loop while a window edge is dragged: lay out and redraw
  // at the new size right away instead of stretching a stale frame.
  s.display->SetResizeHandler([&s](platform::Vec2i drawable) {
    s.app.SetScreenSize(drawable.x, drawable.y);
    s.Draw(drawable);
  });
  if (!options.outDir.empty() && !options.screenshotFrames.empty()) PrepareOutDir(options.outDir);
  if (!options.profilePath.empty()) {
    s.profile = std::fopen(options.profilePath.c_str(), "w");
    if (!s.profile) throw std::runtime_error("cannot write the frame profile " + options.profilePath);
    std::fputs("frame\tstate\tinput\tphysics\tposes\tticks\tsequences\tlate\tdraw\tend\tawake\tdrawn\tcpu\n",
               s.profile);
    s.profileClock = std::clock();
    s.scene->SetMeasurePhases(true);
  }
}

namespace {

// Milliseconds of each phase, the game state the frame ended in, bodies awake, mesh
// renderers drawn (0 without drawing), and the CPU milliseconds the whole process spent
// since the last line, every thread's (a software renderer's too): on a shared machine a
// frame's wall time waits for cores, its CPU time does not. tools/profile-report reads it.
void WriteProfileLine(std::FILE* out, platform::Scene& scene, const platform::Renderer* renderer,
                      std::clock_t& lastClock) {
  const platform::Scene::PhaseTimes& t = scene.LastPhaseTimes();
  const GameProgressionManager* gp = GameProgressionManager::Instance();
  const char* state = gp ? GpName(gp->nowGp) : "none";
  const std::clock_t now = std::clock();
  const double cpuMs = now == static_cast<std::clock_t>(-1) || lastClock == static_cast<std::clock_t>(-1)
                           ? 0.0
                           : 1e3 * static_cast<double>(now - lastClock) / CLOCKS_PER_SEC;
  lastClock = now;
  std::fprintf(out, "%llu\t%s\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%zu\t%d\t%.3f\n",
               static_cast<unsigned long long>(scene.FrameCount()), state, t.input * 1e3, t.physics * 1e3,
               t.poses * 1e3, t.ticks * 1e3, t.sequences * 1e3, t.lateTicks * 1e3, t.draw * 1e3,
               t.endOfFrame * 1e3, scene.Physics().AwakeBodyCount(),
               renderer ? renderer->LastStats().instances : 0, cpuMs);
}

}  // namespace

GameLoop::~GameLoop() {
  // The scene goes before the display so GL objects die while the context lives.
  if (s_) {
    KeepWindowPlacement();
    s_->ui.reset();
    s_->renderer.reset();
    s_->scene.reset();
    if (s_->profile) std::fclose(s_->profile);
    EventTrace::Close();
#if !UNEARTH_LEAK_CHECKED
    if (endingProcess_) (void)s_->content.release();
#endif
  }
}

bool GameLoop::Frame() {
  State& s = *s_;
  platform::Scene& scene = *s.scene;
  const std::uint64_t frame = scene.FrameCount() + 1;
  if (s.options.frames && frame > *s.options.frames) return false;
  // A headless replay is over with its timeline's last frame (--frames may run it longer).
  if (!s.options.frames && s.options.headless && s.replay && frame > s.replay->LastFrame()) return false;

  // Frame time: fixed in deterministic runs, a replayed window's own, else the wall time
  // of the last frame.
  const auto now = std::chrono::steady_clock::now();
  float dt = 1.0f / 60.0f;
  if (s.fixedDt) {
    dt = *s.fixedDt;
  } else if (s.replayFrameTimes) {
    dt = s.replay->FrameTimeAt(frame);
  } else if (s.started) {
    dt = std::min(std::chrono::duration<float>(now - s.lastFrameStart).count(), kMaxWallFrameTime);
  }
  s.lastFrameStart = now;
  s.started = true;

  bool open = true;
  const auto pollInput = [&] {
    open = s.display->PumpEvents([&](const SDL_Event& e) {
      if (!s.pointer.HandleEvent(e)) s.keyboard.HandleEvent(e);
      // Out of sight, out of hearing: a window behind others or a phone app put away.
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.audio->SetBackgrounded(true);
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.audio->SetBackgrounded(false);
      if (e.type == SDL_APP_WILLENTERBACKGROUND) s.audio->SetBackgrounded(true);
      if (e.type == SDL_APP_DIDENTERFOREGROUND) s.audio->SetBackgrounded(false);
      if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) s.audio->OnUserGesture();
    });
    std::vector<platform::InputOperation> operations = s.keyboard.TakeOperations();
    // The app's own operations are answered here; the game sees them all the same.
    for (platform::InputOperation op : operations) {
      if (op == platform::InputOperation::ToggleFullscreen) s.display->ToggleFullscreen();
      if (op == platform::InputOperation::Quit) s.quit = true;
    }
    const platform::Vec2i size = s.display->DrawableSize();
    s.app.SetScreenSize(size.x, size.y);
    const platform::PointerSample live = s.pointer.TakeFrameSample(s.display->WindowSize(), size);
    const platform::PointerSample sample = s.bot      ? s.bot->NextSample(scene)
                                           : s.replay ? s.replay->SampleAt(frame)
                                                      : live;
    if (s.record) s.record->Append(frame, sample, s.fixedDt ? 0.0f : dt);
    scene.GetInput().BeginFrame(sample, std::move(operations));
    platform::ProcessUiInput(scene);
  };
  const auto draw = [&] { s.Draw(s.display->DrawableSize()); };

  scene.RunFrame(dt, {pollInput, draw});
  if (s.quality && s.quality->Feed(std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count()))
    s.ApplyQuality("frame time");
  // A choice made in the settings panel takes over from the next frame, whatever chose before.
  if (const SettingManager* settings = SettingManager::Instance();
      s.quality && settings && settings->QualityChanges() != s.qualityChangesSeen) {
    s.qualityChangesSeen = settings->QualityChanges();
    s.quality.emplace(settings->QualityChoice_Local());
    s.ApplyQuality("settings");
  }
  if (s.profile) WriteProfileLine(s.profile, scene, s.renderer.get(), s.profileClock);
  // Without a device the mix follows scene time (a WAV as long as the run).
  s.audio->Advance(dt);

  if (s.bot && s.bot->Failed()) {
    std::fprintf(stderr, "unearth: --bot: %s\n", s.bot->Failure().c_str());
    s.failed = true;
    return false;
  }

  const auto& shots = s.options.screenshotFrames;
  while (s.nextScreenshot < shots.size() && shots[s.nextScreenshot] < frame) ++s.nextScreenshot;
  if (s.nextScreenshot < shots.size() && shots[s.nextScreenshot] == frame) {
    ++s.nextScreenshot;
    const std::string path = (fs::path(s.options.outDir) / ScreenshotName(frame)).string();
    if (!s.display->SaveScreenshot(path)) {
      s.failed = true;
      return false;
    }
  }

  // Ctrl+Q: at once. Every save write is already on disk when it returns.
  if (s.quit) return false;

  // The bot has played the stages it was asked for.
  if (s.bot && s.bot->Finished()) return false;

  return open;
}

double GameLoop::PaceRate() const {
  // A wall-clock run does not spin faster than the target rate; a window at a fixed frame
  // time runs at that rate, so it plays in real time. Headless fixed-time runs go as fast
  // as they can.
  const State& s = *s_;
  // A replayed window's frame takes as long as it took when it was played.
  if (s.replayFrameTimes && !s.options.headless) return 1.0 / s.replay->FrameTimeAt(s.scene->FrameCount() + 1);
  if (s.replayFrameTimes) return 0.0;
  if (!s.fixedDt) return s.scene->TargetFrameRate();
  if (!s.options.headless && *s.fixedDt > 0.0f) return 1.0 / *s.fixedDt;
  return 0.0;
}

void GameLoop::KeepWindowPlacement() {
  State& s = *s_;
  if (!s.display || s.placementKept) return;
  s.placementKept = true;
  const std::optional<platform::WindowPlacement> placement = s.display->Placement();
  if (!placement) return;
  try {
    placement->Save(s.prefs);
  } catch (const std::exception& e) {
    // The window's place is a comfort; losing it must not turn a good run into a failure.
    std::fprintf(stderr, "unearth: the window's place was not kept: %s\n", e.what());
  }
}

int GameLoop::Finish() {
  KeepWindowPlacement();
  State& s = *s_;
  if (!s.audio->Finish()) {
    std::fprintf(stderr, "unearth: --audio-out: could not write '%s'\n", s.options.audioOutPath.c_str());
    return 1;
  }
  if (s.record) {
    try {
      s.record->SetLength(std::max<std::uint64_t>(s.scene->FrameCount(), s.record->LastEntryFrame()));
      s.record->Write(s.options.recordPath);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unearth: %s\n", e.what());
      return 1;
    }
  }
  return s.failed ? 1 : 0;
}

// The editor command: no display, no save, no scene; only the content it rewrites.
int RunResourceLoadCommand(const Options& options) {
  try {
    platform::AppServices app;
    platform::ComponentRegistry registry;
    registry.RegisterPlatformTypes();
    RegisterGameComponents(registry);
    const fs::path contentDir = ContentDir(options);
    if (!fs::is_directory(contentDir)) throw std::runtime_error("content folder not found: " + contentDir.string());
    platform::Content content(contentDir, GeneratedDir(), registry);
    return RunResourceLoad(content, app);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unearth: %s\n", e.what());
    return 1;
  }
}

#ifdef __EMSCRIPTEN__
// In a page the browser drives the frames: the loop outlives this call, and an error
// ends the run with its message on the page instead of a blank canvas. Under Node (a
// headless bot run) there is no animation frame to wait for: frames run back to back.
int RunGameInPage(const Options& options) {
  std::shared_ptr<GameLoop> loop;
  try {
    loop = std::make_shared<GameLoop>(options);
  } catch (const std::exception& e) {
    EventTrace::Close();
    platform::web::ShowError(e.what());
    return 1;
  }
  platform::web::RunFrames([loop] { return loop->Frame(); },
                           [loop] {
                             loop->Finish();
                             EventTrace::Close();
                           });
  return 0;
}
#endif

int RunGame(const Options& options) {
  if (options.resourceLoad) return RunResourceLoadCommand(options);
#ifdef __EMSCRIPTEN__
  if (platform::web::InPage()) return RunGameInPage(options);
#endif
  try {
    GameLoop loop(options);
    // The limiter lives here, in the desktop loop: a browser paces frames itself and must
    // never be put to sleep inside one.
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      if (!loop.Frame()) break;
      const double rate = loop.PaceRate();
      if (rate <= 0.0) continue;
      const auto budget = std::chrono::duration<double>(1.0 / rate);
      const auto spent = std::chrono::steady_clock::now() - start;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    const int code = loop.Finish();
    loop.EndingProcess();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unearth: %s\n", e.what());
    EventTrace::Close();
    return 1;
  }
}

}  // namespace unearth
