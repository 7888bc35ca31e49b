#include "render/picture.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

namespace marivolt {

namespace {

cairo_status_t appendbytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct GObjectFree {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

std::string takemessage(GError* gerror) {
  std::string message = gerror != nullptr ? gerror->message : "unknown error";
  if (gerror != nullptr) g_error_free(gerror);
  return message;
}

}  // namespace

bool renderpicture(const std::string& svg, PictureFormat format, std::string& out,
                   std::string& error) {
  if (format == PictureFormat::svg) {
    out = svg;
    return true;
  }
  GError* gerror = nullptr;
  std::unique_ptr<RsvgHandle, GObjectFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
  if (!handle) {
    error = "cannot read the SVG: " + takemessage(gerror);
    return false;
  }
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0 ||
      height <= 0) {
    error = "the SVG has no size in pixels";
    return false;
  }
  // A PNG in pixels at kPngScale; a PDF in points, 72 to the SVG's 96 pixels an inch.
  const double scale = format == PictureFormat::png ? kPngScale : 72.0 / 96.0;
  const double w = std::ceil(width * scale), h = std::ceil(height * scale);
  std::string bytes;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      format == PictureFormat::png
          ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w),
                                       static_cast<int>(h))
          : cairo_pdf_surface_create_for_stream(appendbytes, &bytes, w, h));
  {
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, width * scale, height * scale};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerror)) {
      error = "cannot draw the picture: " + takemessage(gerror);
      return false;
    }
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      error =
          std::string("cannot draw the picture: ") + cairo_status_to_string(cairo_status(cr.get()));
      return false;
    }
  }
  if (format == PictureFormat::png) {
    const cairo_status_t written =
        cairo_surface_write_to_png_stream(surface.get(), appendbytes, &bytes);
    if (written != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot encode the PNG: ") + cairo_status_to_string(written);
      return false;
    }
  }
  cairo_surface_finish(surface.get());  // a PDF is complete only now
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot write the picture: ") +
            cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  out = std::move(bytes);
  return true;
}

}  // namespace marivolt
