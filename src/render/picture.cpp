#include "render/picture.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

namespace marivolt {

namespace {

// librsvg, and through it cairo, glib and fontconfig, is some forty shared libraries that take
// longer to load than a whole scan takes to compute. It is loaded the first time a PNG or PDF
// is drawn, so that every other run of the program (and the Python module) starts without it.
struct Picturelib {
  decltype(&rsvg_handle_new_from_data) handle_new_from_data = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size_in_pixels = nullptr;
  decltype(&rsvg_handle_render_document) render_document = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  decltype(&cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_status_to_string) status_to_string = nullptr;
  decltype(&cairo_surface_write_to_png_stream) surface_write_to_png_stream = nullptr;
  decltype(&cairo_surface_finish) surface_finish = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  std::string error;  // why it could not be loaded; empty when it was
};

template <typename F>
void bind(void* library, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr && error.empty()) error = std::string("librsvg lacks ") + name;
}

Picturelib loadpicturelib() {
  Picturelib lib;
  // Kept loaded for the life of the process: its caches outlive any one picture.
  void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    lib.error = std::string("cannot load librsvg (Debian's package librsvg2-2): ") +
                (why != nullptr ? why : "not found");
    return lib;
  }
  // cairo, gobject and glib come with librsvg: dlsym on its handle finds their functions too.
  bind(library, "rsvg_handle_new_from_data", lib.handle_new_from_data, lib.error);
  bind(library, "rsvg_handle_get_intrinsic_size_in_pixels", lib.intrinsic_size_in_pixels,
       lib.error);
  bind(library, "rsvg_handle_render_document", lib.render_document, lib.error);
  bind(library, "g_object_unref", lib.object_unref, lib.error);
  bind(library, "g_error_free", lib.error_free, lib.error);
  bind(library, "cairo_image_surface_create", lib.image_surface_create, lib.error);
  bind(library, "cairo_pdf_surface_create_for_stream", lib.pdf_surface_create_for_stream,
       lib.error);
  bind(library, "cairo_create", lib.create, lib.error);
  bind(library, "cairo_destroy", lib.destroy, lib.error);
  bind(library, "cairo_status", lib.status, lib.error);
  bind(library, "cairo_status_to_string", lib.status_to_string, lib.error);
  bind(library, "cairo_surface_write_to_png_stream", lib.surface_write_to_png_stream, lib.error);
  bind(library, "cairo_surface_finish", lib.surface_finish, lib.error);
  bind(library, "cairo_surface_status", lib.surface_status, lib.error);
  bind(library, "cairo_surface_destroy", lib.surface_destroy, lib.error);
  return lib;
}

const Picturelib& picturelib() {
  static const Picturelib lib = loadpicturelib();
  return lib;
}

cairo_status_t appendbytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct GObjectFree {
  void operator()(RsvgHandle* handle) const { picturelib().object_unref(handle); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { picturelib().surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { picturelib().destroy(cr); }
};

std::string takemessage(GError* gerror) {
  std::string message = gerror != nullptr ? gerror->message : "unknown error";
  if (gerror != nullptr) picturelib().error_free(gerror);
  return message;
}

}  // namespace

bool renderpicture(const std::string& svg, PictureFormat format, std::string& out,
                   std::string& error) {
  if (format == PictureFormat::svg) {
    out = svg;
    return true;
  }
  const Picturelib& lib = picturelib();
  if (!lib.error.empty()) {
    error = lib.error;
    return false;
  }
  GError* gerror = nullptr;
  std::unique_ptr<RsvgHandle, GObjectFree> handle(
      lib.handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
  if (!handle) {
    error = "cannot read the SVG: " + takemessage(gerror);
    return false;
  }
  double width = 0, height = 0;
  if (!lib.intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0 || height <= 0) {
    error = "the SVG has no size in pixels";
    return false;
  }
  // A PNG in pixels at kPngScale; a PDF in points, 72 to the SVG's 96 pixels an inch.
  const double scale = format == PictureFormat::png ? kPngScale : 72.0 / 96.0;
  const double w = std::ceil(width * scale), h = std::ceil(height * scale);
  std::string bytes;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      format == PictureFormat::png
          ? lib.image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h))
          : lib.pdf_surface_create_for_stream(appendbytes, &bytes, w, h));
  {
    std::unique_ptr<cairo_t, ContextFree> cr(lib.create(surface.get()));
    const RsvgRectangle viewport{0, 0, width * scale, height * scale};
    if (!lib.render_document(handle.get(), cr.get(), &viewport, &gerror)) {
      error = "cannot draw the picture: " + takemessage(gerror);
      return false;
    }
    if (lib.status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot draw the picture: ") + lib.status_to_string(lib.status(cr.get()));
      return false;
    }
  }
  if (format == PictureFormat::png) {
    const cairo_status_t written =
        lib.surface_write_to_png_stream(surface.get(), appendbytes, &bytes);
    if (written != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot encode the PNG: ") + lib.status_to_string(written);
      return false;
    }
  }
  lib.surface_finish(surface.get());  // a PDF is complete only now
  if (lib.surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot write the picture: ") +
            lib.status_to_string(lib.surface_status(surface.get()));
    return false;
  }
  out = std::move(bytes);
  return true;
}

}  // namespace marivolt
