/*
 * Shows a frame kept in shared memory on an X11 window by MIT-SHM puts instead of painting it.
 * Create checks for an xcb connection and MIT-SHM 1.2 or later. Put checks the image and its
 * shared block, then takes a cached graphics context for the window and a cached server segment
 * for the block, issues one put per region rectangle, and records a round trip request.
 * WaitUntilRead waits for that request's answer. Once an attachment is refused, every later Put
 * returns false.
 */
#include "app/x11_picture_presenter.h"

#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

#include "viewer/pixel_memory.h"

namespace pavorik {
namespace {

// xcb replies are malloc'd and owned by the caller; this frees one, or null, when it leaves scope.
template <typename Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

std::unique_ptr<X11PicturePresenter> X11PicturePresenter::Create() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return nullptr;
  const Freed<xcb_shm_query_version_reply_t> version{
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr)};
  // Memory files came with 1.2.
  if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2))
    return nullptr;
  return std::unique_ptr<X11PicturePresenter>(new X11PicturePresenter(connection));
}

// Waits for the last put to be read before detaching segments; contexts stored as 0 were never
// created.
X11PicturePresenter::~X11PicturePresenter() {
  WaitUntilRead();
  for (const auto& [id, segment] : segments_) xcb_shm_detach(connection_, segment);
  for (const auto& [window, context] : contexts_) {
    if (context != 0) xcb_free_gc(connection_, context);
  }
  xcb_flush(connection_);
}

// Before attaching a new id, segments whose blocks are no longer alive are detached, so the map
// only keeps live buffers; 0 means no segment.
std::uint32_t X11PicturePresenter::Segment(std::uint64_t id, int fd) {
  if (const auto known = segments_.find(id); known != segments_.end()) return known->second;
  for (auto it = segments_.begin(); it != segments_.end();) {
    if (SharedPixelBlockAlive(it->first)) {
      ++it;
    } else {
      xcb_shm_detach(connection_, it->second);
      it = segments_.erase(it);
    }
  }
  // The server takes its own descriptor and keeps the memory mapped until the detach.
  const int copy = ::dup(fd);
  if (copy < 0) return 0;
  const xcb_shm_seg_t segment = xcb_generate_id(connection_);
  if (xcb_generic_error_t* error =
          xcb_request_check(connection_, xcb_shm_attach_fd_checked(connection_, segment, copy, 1))) {
    std::free(error);
    refused_ = true;  // a server on another machine, for one
    return 0;
  }
  segments_[id] = segment;
  return segment;
}

// A failed depth check is cached as 0 too, so each window's geometry is queried only once.
std::uint32_t X11PicturePresenter::Context(std::uint32_t window) {
  if (const auto known = contexts_.find(window); known != contexts_.end()) return known->second;
  const Freed<xcb_get_geometry_reply_t> geometry{
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)};
  xcb_gcontext_t context = 0;
  // BGRX rows are what a 24-bit TrueColor window takes on a little-endian server.
  if (geometry && geometry->depth == 24) {
    context = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  contexts_[window] = context;
  return context;
}

// Rows must have no padding, as the put gives the image width as its full row width, and both
// sides must fit the protocol's signed 16-bit fields: a 1920x1080 RGB32 image with 7680-byte rows
// passes.
bool X11PicturePresenter::Put(std::uint32_t window, QPoint origin, const QImage& image, const QRegion& region) {
  if (refused_ || image.isNull() || image.format() != QImage::Format_RGB32 ||
      image.bytesPerLine() != image.width() * 4 || image.width() > 32767 || image.height() > 32767)
    return false;
  const auto block = FindSharedPixelBlock(image.constBits());
  // The block must hold the whole image, from its first byte to its last.
  if (!block || block->base + block->size < image.constBits() + image.sizeInBytes()) return false;
  const xcb_gcontext_t context = Context(window);
  if (context == 0) return false;
  const xcb_shm_seg_t segment = Segment(block->id, block->fd);
  if (segment == 0) return false;
  const auto offset = static_cast<std::uint32_t>(image.constBits() - block->base);
  const QRect bounds = image.rect();
  // Each rectangle is clipped to the image and copied from the same place in the image to origin
  // plus that place on the window.
  for (const QRect& area : region) {
    const QRect r = area & bounds;
    if (r.isEmpty()) continue;
    xcb_shm_put_image(connection_, window, context, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()), static_cast<std::uint16_t>(r.x()),
                      static_cast<std::uint16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(origin.x() + r.x()),
                      static_cast<std::int16_t>(origin.y() + r.y()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment,
                      offset);
  }
  // Once the server answers this, it has copied the picture out of the buffer.
  pending_read_ = xcb_get_input_focus(connection_).sequence;
  xcb_flush(connection_);
  return true;
}

// Returns at once when nothing was put since the last wait.
void X11PicturePresenter::WaitUntilRead() {
  if (!pending_read_) return;
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus_cookie_t{*pending_read_}, nullptr));
  pending_read_.reset();
}

}  // namespace pavorik
