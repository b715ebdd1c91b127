#pragma once
// Puts a picture that lives in shared memory onto the window's X11 window through
// MIT-SHM: the X server reads the decoder's buffer itself, so the window's thread does
// not copy every frame into Qt's backing store first. Only on the xcb platform with
// MIT-SHM 1.2 (memory files) and a 24-bit window at a device pixel ratio of 1; anywhere
// else Create gives none and the picture is painted as any widget.
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace pavorik {

class X11PicturePresenter {
 public:
  static std::unique_ptr<X11PicturePresenter> Create();
  ~X11PicturePresenter();
  X11PicturePresenter(const X11PicturePresenter&) = delete;
  X11PicturePresenter& operator=(const X11PicturePresenter&) = delete;

  // Puts region (in the picture's coordinates) of image onto the X window at origin.
  // False, with nothing put, when the picture is not in shared memory or the server
  // refuses it: the caller paints it the usual way.
  bool Put(std::uint32_t window, QPoint origin, const QImage& image, const QRegion& region);
  // Returns once the X server has read every picture put so far, so that their buffers
  // may be written again. The server reads a put at once; by the next frame its answer
  // is mostly there already, so waiting here costs less than after each put.
  void WaitUntilRead();

 private:
  explicit X11PicturePresenter(xcb_connection_t* connection) : connection_(connection) {}
  // The server's handle of a shared buffer, attached on first use; buffers freed since
  // are detached.
  std::uint32_t Segment(std::uint64_t id, int fd);
  // A graphics context for the window, or 0 when its depth is not 24.
  std::uint32_t Context(std::uint32_t window);

  xcb_connection_t* connection_;
  bool refused_ = false;
  std::optional<unsigned int> pending_read_;  // the request whose answer follows the last put  // the server refused an attachment: paint as a widget from now on
  std::map<std::uint64_t, std::uint32_t> segments_;  // by buffer id
  std::map<std::uint32_t, std::uint32_t> contexts_;  // by window; 0: unusable window
};

}  // namespace pavorik
