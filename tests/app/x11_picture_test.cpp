// The picture's way to an X11 screen through shared memory, on an Xvfb of the test's
// own: what reaches the screen is read back from the X server and compared with the
// picture, pixel by pixel, also where a widget lies over it and after Qt showed parts
// from its backing store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/picture_view.h"
#include "qt_test_app.h"
#include "viewer/pixel_memory.h"

namespace pavorik::testing {
namespace {

// An Xvfb for the whole test program, ended when the program ends.
class VirtualScreen {
 public:
  VirtualScreen() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes its display number and a line end once it takes clients.
    while (pid_ > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualScreen() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

QApplication* X11App() {
  static VirtualScreen screen;
  static QApplication* app = [] () -> QApplication* {
    if (screen.Display().empty()) return nullptr;
    ::setenv("DISPLAY", screen.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "pavorik-x11-tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

// Counts the paint events of a widget and where they were.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
};

Picture MakePicture(int width, int height, std::uint32_t seed) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(picture.Stride()) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.pixels.data() + static_cast<std::size_t>(y) * picture.Stride() + x * 4;
      p[0] = static_cast<std::uint8_t>(x + seed);
      p[1] = static_cast<std::uint8_t>(y * 3 + seed);
      p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
      p[3] = 0;
    }
  }
  return picture;
}

class X11Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    const PixelBuffer probe(640 * 480 * 4);
    if (!FindSharedPixelBlock(probe.data())) GTEST_SKIP() << "picture buffers are not shared memory here";
    if (!X11App()) GTEST_SKIP() << "no Xvfb to show the window on";
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(40, 40, 700, 560);
    view_ = new PictureView(window_.get());
    view_->move(20, 30);
    counter_ = std::make_unique<PaintCounter>(view_);
    window_->show();
    ASSERT_TRUE(WaitFor([&] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }, 5000));
    connection_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  }

  // Shows picture and lets every paint and put happen; the pacer allows one picture
  // per screen refresh, so each call waits a little longer than that.
  void Show(const Picture& picture) {
    QThread::msleep(50);
    view_->SetPicture(picture);
    WaitFor([] { return false; }, 100);
  }

  // How many pixels of the view's area on the screen differ from picture's, within
  // area (the view's coordinates).
  int Differences(const Picture& picture, const QRect& area) {
    const QPoint at = view_->mapTo(window_.get(), area.topLeft());
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window_->winId()),
                      static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
                      static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr);
    if (!reply) return -1;
    const std::uint8_t* screen = xcb_get_image_data(reply);
    int different = 0;
    for (int y = 0; y < area.height(); ++y) {
      for (int x = 0; x < area.width(); ++x) {
        const std::uint8_t* s = screen + (static_cast<std::size_t>(y) * area.width() + x) * 4;
        const std::uint8_t* p = picture.pixels.data() +
                                static_cast<std::size_t>(area.y() + y) * picture.Stride() + (area.x() + x) * 4;
        if (s[0] != p[0] || s[1] != p[1] || s[2] != p[2]) ++different;
      }
    }
    std::free(reply);
    return different;
  }

  std::unique_ptr<QWidget> window_;
  PictureView* view_ = nullptr;
  std::unique_ptr<PaintCounter> counter_;
  xcb_connection_t* connection_ = nullptr;
};

TEST_F(X11Picture, FramesReachTheScreenWithoutPaintingTheWidget) {
  const Picture first = MakePicture(640, 480, 0);
  const Picture second = MakePicture(640, 480, 77);
  Show(first);
  EXPECT_EQ(Differences(first, QRect(0, 0, 640, 480)), 0);
  counter_->paints = 0;
  Show(second);
  EXPECT_EQ(Differences(second, QRect(0, 0, 640, 480)), 0);
  EXPECT_EQ(counter_->paints, 0) << "the frame went through Qt's backing store";
}

TEST_F(X11Picture, WhatLiesOverThePictureIsPaintedThroughQt) {
  auto* banner = new QLabel("ONLINE", window_.get());
  banner->setStyleSheet("background: rgba(0, 128, 0, 128); color: white;");
  banner->setGeometry(60, 330, 200, 40);  // over the view's (40, 300) to (240, 340)
  banner->show();
  const Picture first = MakePicture(640, 480, 0);
  const Picture second = MakePicture(640, 480, 33);
  Show(first);
  counter_->paints = 0;
  counter_->painted = QRegion();
  Show(second);
  const QRect under(40, 300, 200, 40);
  EXPECT_EQ(counter_->painted, QRegion(under)) << "only the covered part is painted by Qt";
  EXPECT_EQ(Differences(second, QRect(0, 0, 640, 300)), 0);
  EXPECT_GT(Differences(second, under), 0) << "the label is not shown over the picture";
}

TEST_F(X11Picture, PartsQtShowsFromItsStoreShowTheLatestFrame) {
  const Picture first = MakePicture(640, 480, 0);
  const Picture second = MakePicture(640, 480, 99);
  Show(first);
  Show(second);  // put straight to the screen: Qt's store still holds the first
  // Moved, and exposed again after another window covered it: Qt shows both from its
  // store without asking the widget.
  view_->move(25, 35);
  auto cover = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  cover->setGeometry(window_->geometry().adjusted(10, 10, -10, -10));
  cover->show();
  WaitFor([] { return false; }, 200);
  cover.reset();
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(Differences(second, QRect(0, 0, 640, 480)), 0);
}

}  // namespace
}  // namespace pavorik::testing
