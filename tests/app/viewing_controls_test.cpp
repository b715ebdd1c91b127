// The viewer's additions in the Qt window: each reached by its shortcut and by the
// picture's context menu, drawn over or instead of the designed picture area only
// while in use.
#include "app/viewing_controls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/qt_dispatcher.h"
#include "qt_test_app.h"
#include "viewing/orientation_store.h"

namespace pavorik {
namespace {

using testing::TestApp;
using testing::WaitFor;

class NoStore : public OrientationStore {
 public:
  Orientation Load(const std::string&) override { return {}; }
  bool Save(const std::string&, Orientation) override { return true; }
};

class ViewingControlsTest : public ::testing::Test {
 protected:
  ViewingControlsTest() {
    ViewingSettings settings;
    settings.recordingFolder = [] { return std::string("/nonexistent"); };
    settings.localTime = [] { return std::tm{}; };
    settings.orientations = std::make_shared<NoStore>();
    controls = std::make_unique<ViewingControls>(window, dispatcher, settings);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // Red on the left half, blue on the right, as the camera sends it.
    picture.width = 64;
    picture.height = 32;
    picture.pixels.resize(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        std::uint8_t* p = &picture.pixels[(y * 64 + x) * 4];
        p[x < 32 ? 2 : 0] = 0xFF;  // B, G, R, X
      }
    window.SetPicture(picture);
    window.SetWidth(Control::pnlBackground, 64);
    window.SetHeight(Control::pnlBackground, 32);
    // As the logic tells it: the picture is a camera's.
    controls->Features().FrameShown({camera, "", false, {}});
  }
  ~ViewingControlsTest() override {
    controls.reset();
    window.ClearPicture();
  }

  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(&window, static_cast<Qt::Key>(key), modifiers);
  }
  QLabel* Corner() const { return window.findChild<QLabel*>("pictureCorner"); }
  QScrollArea* Stage() const { return window.findChild<QScrollArea*>("pictureStage"); }
  QRgb StagePixel(int x, int y) const {
    QApplication::processEvents();
    return Stage()->widget()->grab().toImage().pixel(x, y);
  }

  QApplication& app = TestApp();
  std::shared_ptr<QtDispatcher> dispatcher = std::make_shared<QtDispatcher>();
  MainWindow window;
  const std::string camera = "127.0.0.10";
  Picture picture;
  std::unique_ptr<ViewingControls> controls;
};

TEST_F(ViewingControlsTest, ShortcutsToggleTheCornerFigures) {
  EXPECT_FALSE(Corner()->isVisible());
  Press(Qt::Key_R);
  ASSERT_TRUE(Corner()->isVisible());
  EXPECT_TRUE(Corner()->text().contains("REC"));
  Press(Qt::Key_I);
  EXPECT_TRUE(Corner()->text().contains("fps"));
  EXPECT_TRUE(controls->Action(ViewingCommand::ToggleStatistics)->isChecked());
  Press(Qt::Key_R);
  Press(Qt::Key_I);
  EXPECT_FALSE(Corner()->isVisible());  // nothing recorded: no frames came
}

// The turned picture: clockwise, the camera's left comes to the top; mirrored first,
// its right does. Off again, the designed picture area is back, untouched.
TEST_F(ViewingControlsTest, TurnsAndMirrorDrawTheCamerasPictureTurned) {
  EXPECT_FALSE(Stage()->isVisible());
  Press(Qt::Key_Right);
  ASSERT_TRUE(Stage()->isVisible());
  EXPECT_EQ(Stage()->geometry(), window.Widget(Control::ScrollBox1)->geometry());
  EXPECT_EQ(Stage()->widget()->size(), QSize(32, 64));
  // Left of the banner, which stays upright at the picture's bottom-left.
  EXPECT_EQ(qRed(StagePixel(6, 8)), 0xFF);
  EXPECT_EQ(qBlue(StagePixel(6, 56)), 0xFF);
  Press(Qt::Key_M);
  EXPECT_EQ(qBlue(StagePixel(6, 8)), 0xFF);
  EXPECT_EQ(qRed(StagePixel(6, 56)), 0xFF);
  Press(Qt::Key_M);
  Press(Qt::Key_Left);
  EXPECT_FALSE(Stage()->isVisible());
  EXPECT_EQ(window.Width(Control::imgCam), 64);  // what the logic reads stays the camera's
}

// Fitted, the picture fills the area with its aspect kept; Ctrl+0 again gives back the
// 1:1 picture with scroll bars.
TEST_F(ViewingControlsTest, FitScalesThePictureIntoTheArea) {
  Press(Qt::Key_0);
  ASSERT_TRUE(Stage()->isVisible());
  const QSize area = Stage()->viewport()->size();
  const RectI fitted = FitInto({area.width(), area.height()}, {64, 32});
  EXPECT_EQ(fitted.width, area.width());
  EXPECT_EQ(qRed(StagePixel(fitted.x + fitted.width / 4, fitted.y + fitted.height / 2)), 0xFF);
  EXPECT_EQ(qBlue(StagePixel(fitted.x + fitted.width * 3 / 4, fitted.y + fitted.height / 2)), 0xFF);
  Press(Qt::Key_0);
  EXPECT_FALSE(Stage()->isVisible());
}

// F11 enters full screen, Esc leaves it to the state before; closing in full screen
// leaves it first, so that the geometry kept is the normal one.
TEST_F(ViewingControlsTest, FullScreenComesAndGoesWithF11AndEsc) {
  Press(Qt::Key_F11, Qt::NoModifier);
  EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
  Press(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(window.windowState(), Qt::WindowNoState);
  Press(Qt::Key_F11, Qt::NoModifier);
  window.close();
  EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
}

// The context menu lists every addition with its shortcut.
TEST_F(ViewingControlsTest, ContextMenuListsEveryFeatureWithItsShortcut) {
  QStringList seen;
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) seen << action->text() + " " + action->shortcut().toString();
      menu->close();
    }
  });
  auto* viewport = static_cast<QScrollArea*>(window.Widget(Control::ScrollBox1))->viewport();
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(viewport, &rightClick);
  EXPECT_EQ(seen, (QStringList{"Record Ctrl+R", "Live statistics Ctrl+I", "Fit to window Ctrl+0", "Full screen F11",
                               "Rotate right Ctrl+Right", "Rotate left Ctrl+Left", "Mirror Ctrl+M"}));
}

}  // namespace
}  // namespace pavorik
