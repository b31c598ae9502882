// The SDL backend on the offscreen driver: no interactive window without a
// display, SDL input turned into event-system calls (mouse as pointer 0, one
// touch at a time), window size following, screenshots as PNG files, and the
// platform services it installs (text input on only while a field has focus).
// Frames that are never presented (the offscreen surface) do not pile up memory, and
// `qel --screenshot` draws off screen with or without --headless and a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/app/SdlPlatform.h"
#include "engine/core/Platform.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/events/KeyEventData.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/selectables/InputField.h"
#include "tests/engine/io/TempDir.h"

using namespace Eng;

namespace {

// Records which pointers pressed and clicked it.
class PointerProbe : public Graphic, public IPointerDownHandler, public IPointerClickHandler {
public:
    // One entry per call, in call order, so a press that arrives twice shows up as a longer list.
    std::vector<int> downs;   // pointer ids of presses
    std::vector<int> clicks;  // pointer ids of clicks
    void OnPointerDown(PointerEventData& e) override { downs.push_back(e.pointerId); }
    void OnPointerClick(PointerEventData& e) override { clicks.push_back(e.pointerId); }
};

// Gives each test a live backend, a UI tree with one probe in it, and an event system built on
// that tree. Tests push events into SDL's own queue, where they wait until PumpInput hands them
// on, and then check what the probe, a listener or the root has recorded.
class SdlBackendTest : public ::testing::Test {
protected:
    // The last argument, 0, keeps a driver that was already set in the environment. This has to
    // run before the first backend is created, because SDL picks its driver when video starts.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
    void SetUp() override {
        SdlBackendOptions options;
        options.interactive = false;
        options.width = 320;
        options.height = 180;
        auto created = SdlBackend::Create(options);
        // Skipping here still runs TearDown, whose resets do nothing on pointers that were not
        // filled.
        if (!created.ok()) GTEST_SKIP() << "no SDL window with GL: " << created.error();
        backend = std::move(created.value());
        root = std::make_unique<UIRoot>(320, 180);
        events = std::make_unique<EventSystem>(*root);
        Node* n = root->Layer(UILayer::Common)->CreateChild("probe");
        // The probe covers the window's centre, (160, 90), where the tests click and read pixels,
        // but leaves the corner pixel (2, 2) uncovered.
        n->Transform().SetSizeDelta(Vec2{600, 600});
        probe = n->AddComponent<PointerProbe>();
        probe->color = Color{0, 0, 1, 1};
    }
    void TearDown() override {
        // The event system was built on *root, so it goes before the tree, and the backend goes
        // last: the reverse of the order in SetUp.
        events.reset();
        root.reset();
        backend.reset();
    }
    // SDL_PushEvent copies the event into the queue, so a caller may change the same struct and
    // push it again.
    void Push(SDL_Event e) { SDL_PushEvent(&e); }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union in which motion and button events keep x and y in different places,
        // so the coordinates must go into the member that matches the type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x, e.button.y = y;
        }
        Push(e);
    }
    // SDL reports touch positions as fractions of the window, not pixels: (0.5, 0.5) in the 320 x
    // 180 window is (160, 90), the point the mouse events use.
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        Push(e);
    }

    std::unique_ptr<SdlBackend> backend;
    std::unique_ptr<UIRoot> root;
    std::unique_ptr<EventSystem> events;
    // Points to a component in the tree under root, so it must not be used after root is reset.
    PointerProbe* probe = nullptr;
};

TEST_F(SdlBackendTest, AnInteractiveWindowNeedsARealDisplay) {
    ASSERT_EQ(backend->VideoDriver(), "offscreen");
    SdlBackendOptions options;
    options.interactive = true;
    options.installPlatform = false;
    // The first backend is gone before the second is asked for, so the failure below cannot come
    // from two of them existing at once.
    backend.reset();
    auto again = SdlBackend::Create(options);
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("no display"), std::string::npos);
}

TEST_F(SdlBackendTest, MouseIsPointerZeroAndOneTouchAtATimeIsPointerOne) {
    // Down and up at the same point, delivered by one PumpInput call, must give one press and one
    // click.
    Mouse(SDL_MOUSEBUTTONDOWN, 160, 90);
    Mouse(SDL_MOUSEBUTTONUP, 160, 90);
    backend->PumpInput(*events);
    EXPECT_EQ(probe->downs, std::vector<int>{0});
    EXPECT_EQ(probe->clicks, std::vector<int>{0});

    // A second finger while the first is down is ignored, its lifting too.
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 8, 0.5f, 0.5f);
    backend->PumpInput(*events);
    // Finger 8 has been lifted by now. Were its lift not ignored, the pointer would be up here
    // although finger 7 is still down.
    EXPECT_TRUE(events->IsPointerDown());
    Finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    backend->PumpInput(*events);
    EXPECT_FALSE(events->IsPointerDown());
    // The touch arrives as pointer 1, not as SDL's finger id 7. Had finger 8 been let through as
    // well, the list would have a third entry.
    EXPECT_EQ(probe->downs, (std::vector<int>{0, 1}));
    EXPECT_EQ(probe->clicks, (std::vector<int>{0, 1}));
}

TEST_F(SdlBackendTest, KeysAndTextReachTheEventSystem) {
    std::vector<KeyEventData> seen;
    // The listener copies each event, because the reference it gets is only known to be good
    // during the call.
    events->AddKeyListener([&](KeyEventData& e) { seen.push_back(e); });
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_a;
    Push(down);
    down.key.keysym.sym = SDLK_F1;
    Push(down);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The SDL struct holds the text in a fixed array of 32 bytes. These two characters take 6
    // bytes of UTF-8 and the terminator one more.
    std::strcpy(text.text.text, "你好");
    Push(text);
    backend->PumpInput(*events);
    // Two key presses and one text event arrive as three calls, in the order pushed. A pushed key
    // press brings no text of its own.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].key, KeyFromChar('a'));
    EXPECT_EQ(seen[1].key, KeyCode::F1);
    EXPECT_EQ(seen[2].text, "你好");
}

TEST_F(SdlBackendTest, ImeCompositionIsKeptUntilTheTextArrives) {
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    std::strcpy(edit.edit.text, "ni'hao");
    // The start of the edit comes back as the composition cursor: 3 lies just behind "ni'".
    edit.edit.start = 3;
    Push(edit);
    backend->PumpInput(*events);
    EXPECT_EQ(backend->Platform().CompositionText(), "ni'hao");
    EXPECT_EQ(backend->Platform().CompositionCursor(), 3);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "你好");
    Push(text);
    backend->PumpInput(*events);
    // Committed text ends the composition. If the old string stayed, a field would show "ni'hao"
    // next to the finished characters.
    EXPECT_EQ(backend->Platform().CompositionText(), "");
}

TEST_F(SdlBackendTest, TextInputIsOnOnlyWhileAnInputFieldHasFocus) {
    EXPECT_EQ(Platform::Get().get(), &backend->Platform());
    // SDL 2 itself switches text input on at video start where there is no on-screen keyboard, so
    // this also checks that the backend has switched it off.
    EXPECT_FALSE(SDL_IsTextInputActive());
    Node* n = root->Layer(UILayer::Common)->CreateChild("field");
    n->Transform().SetSizeDelta(Vec2{400, 60});
    auto* field = n->AddComponent<InputField>();
    // The field is not given the backend. Its focus reaches SDL through the installed platform,
    // which is why the first check compares Platform::Get() with the backend's own.
    field->ActivateInputField();
    EXPECT_TRUE(SDL_IsTextInputActive());
    field->DeactivateInputField();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlBackendTest, ScreenshotOfTheNextFrameIsAPngOfTheDrawableSize) {
    const Eng::Test::TempDir dir("gfx");
    const auto path = dir / "shot.png";
    // The request comes before the frame: the file is written by the Render call that follows.
    backend->RequestScreenshot(path.string());
    backend->Render(*root);
    auto shot = Texture::Load(path);
    ASSERT_TRUE(shot.ok()) << shot.error();
    EXPECT_EQ(shot.value()->Width(), backend->DrawableWidth());
    EXPECT_EQ(shot.value()->Height(), backend->DrawableHeight());
    const Color centre = shot.value()->GetPixel(shot.value()->Width() / 2, shot.value()->Height() / 2);
    // The centre shows the probe's blue and the corner lies outside the probe. The tolerance of
    // 0.02 is about 5 steps of an 8-bit channel.
    EXPECT_NEAR(centre.b, 1, 0.02f);
    EXPECT_NEAR(shot.value()->GetPixel(2, 2).b, 0, 0.02f);

    const auto offscreen = dir / "offscreen.png";
    // SaveScreenshot takes the root itself, so it needs neither a request nor a Render call before
    // it.
    ASSERT_TRUE(backend->SaveScreenshot(*root, offscreen.string()).ok());
    EXPECT_TRUE(Texture::Load(offscreen).ok());
}

TEST_F(SdlBackendTest, TexturesFromAnEarlierContextAreUploadedAgain) {
    auto tex = std::make_shared<Texture>(2, 2);
    tex->Fill(Color{1, 0, 0, 1});
    probe->texture = tex;
    // White lets the texture's red through unchanged, where SetUp's blue would tint it.
    probe->color = Color{1, 1, 1, 1};
    auto first = backend->Capture(*root);
    EXPECT_NEAR(first->GetPixel(160, 90).r, 1, 0.02f);
    SdlBackendOptions options;
    options.interactive = false;
    options.width = 320;
    options.height = 180;
    // The old GL context ends here while the Texture and the node tree live on. A texture name
    // from that context means nothing in the next one, so the pixels must be uploaded again for
    // the second capture to be red.
    backend.reset();
    auto again = SdlBackend::Create(options);
    ASSERT_TRUE(again.ok()) << again.error();
    backend = std::move(again.value());
    auto second = backend->Capture(*root);
    EXPECT_NEAR(second->GetPixel(160, 90).r, 1, 0.02f);
    EXPECT_NEAR(second->GetPixel(160, 90).g, 0, 0.02f);
}

TEST_F(SdlBackendTest, RootFollowsTheWindowSize) {
    backend->SetWindowSize(400, 300);
    // The new size reaches the root during PumpInput, so the checks have to come after it.
    backend->PumpInput(*events);
    // The comparison is with the drawable size and not with 400 x 300, since a window on a dense
    // display can have more pixels than window units.
    EXPECT_EQ(root->ScreenWidth(), backend->DrawableWidth());
    EXPECT_EQ(root->ScreenHeight(), backend->DrawableHeight());
    EXPECT_EQ(Platform::Get()->ScreenWidth(), backend->DrawableWidth());
}

// Resident memory of this process in megabytes.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The first two numbers in statm are the total and the resident size, both in pages. If the
    // file cannot be read, resident stays 0 and so does the result.
    statm >> pages >> resident;
    // With pages of 4096 bytes, 25600 resident pages give 100 MB.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TEST(OffscreenFramesTest, ThirtySecondsOfGalleryFramesKeepMemoryFlat) {
    // The frame loop of `qel --gallery --screenshot`: fixed-step frames on the
    // offscreen driver, faster than real time, never shown on a display.
    SdlBackendOptions options;
    options.interactive = false;
    options.offscreen = true;
    options.installPlatform = false;
    options.width = 640;
    options.height = 360;
    auto created = SdlBackend::Create(options);
    if (!created.ok()) GTEST_SKIP() << "no offscreen GL: " << created.error();
    App app;
    // Taken before the unique_ptr is moved into the app, after which created.value() is empty.
    SdlBackend* backend = created.value().get();
    ASSERT_EQ(backend->VideoDriver(), "offscreen");
    app.Root().SetScreenSize(backend->DrawableWidth(), backend->DrawableHeight());
    app.SetBackend(std::move(created.value()));

    // Component types are registered before the template that is built from them is instantiated.
    RegisterSceneComponents();
    RegisterUIComponents();
    // The environment variable wins over the source folder compiled into the test.
    const char* repo = std::getenv("QEL_REPO_DIR");
    TemplateLibrary library;
    library.AddFolder(std::filesystem::path(repo ? repo : QEL_SOURCE_DIR) / "assets" / "templates");
    auto made = library.Instantiate("gallery", app.Root().Layer(UILayer::Common));
    ASSERT_TRUE(made.ok()) << made.error();

    app.RunFor(5);
    // The baseline is taken after five seconds, so that what is loaded once at the start does not
    // count as growth.
    const double afterFive = ResidentMegabytes();
    app.RunFor(25);
    const double afterThirty = ResidentMegabytes();
    // One 640 x 360 RGBA frame is 921600 bytes, about 0.88 MB, so keeping just 57 of the frames
    // drawn in these 25 seconds would already pass the limit.
    EXPECT_LT(afterThirty - afterFive, 50.0)
        << "resident " << afterFive << " MB after 5 s, " << afterThirty << " MB after 30 s";
    SceneTree::DestroyAll();
}

// Runs qel with `args` and a video driver that has no display to open; its exit
// status, or -1 when it did not exit normally (a crash).
int RunQelWithoutDisplay(std::vector<std::string> args) {
    // By convention the first argument is the program itself.
    args.insert(args.begin(), QEL_PROGRAM);
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child sees it and the tests in this process keep their
        // own driver. With no display to open, exit status 0 means qel did not depend on this one.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // execv finds the end of the list by this null pointer. The other entries point into args,
        // which must not change from here on.
        argv.push_back(nullptr);
        execv(QEL_PROGRAM, argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers the
        // child inherited from the test process, and 127 makes the caller's check fail.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // WEXITSTATUS means something only after a normal exit; a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScreenshotCommandTest, AScreenshotIsDrawnOffScreenWithOrWithoutHeadless) {
    const Eng::Test::TempDir dir("shot");
    const auto path = dir / "shot.png";
    for (bool headless : {true, false}) {
        // Without this the second round could pass on the picture left by the first.
        std::filesystem::remove(path);
        std::vector<std::string> args = {"--gallery",   "--size", "320x180", "--screenshot",
                                         path.string(), "--at",   "0.1"};
        if (headless) args.push_back("--headless");
        EXPECT_EQ(RunQelWithoutDisplay(args), 0) << "headless " << headless;
        auto shot = Texture::Load(path);
        ASSERT_TRUE(shot.ok()) << "headless " << headless << ": " << shot.error();
        EXPECT_EQ(shot.value()->Width(), 320);
        EXPECT_EQ(shot.value()->Height(), 180);
    }
}

TEST(SdlPlatformTest, OnlyWebMailAndAppLinksAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme alone does not decide: the last https address is refused although it begins like
    // the first, as it contains a line break and a blank.
    const Case cases[] = {
        {"https://example.com/a?b=c", true},
        {"http://example.com", true},
        {"mailto:a@b.c", true},
        {"weixin://", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://a.b/\nrm -rf", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SdlPlatform::IsOpenableURL(c.url), c.openable) << c.url;
}

}  // namespace
