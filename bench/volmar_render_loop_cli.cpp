// One picture of the reference pair drawn by the viewer's render loop with its
// colour step, as a whole process: binds the engine and loads the plug-ins as a
// new window does, runs FractalDocument::UpdateFractal without a window (the
// engine call, the result stores, the colour step, the picture written a row
// at a time and the event pump after each row) and writes the picture as a PPM
// file. volmar_bench times it as a process beside the peer's process.
//
// Usage: volmar_render_loop_cli [--size W H] [--maxit N] -o FILE
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "bench_common.h"
#include "engine_binding.h"
#include "fractal_document.h"
#include "volmar_platform.h"

namespace {

class PumpHost : public volmar::viewer::RenderHost {
public:
    void processEvents() override { QCoreApplication::processEvents(); }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace volmar::bench;
    CliOptions options;
    if (!readCliOptions(argc, argv, "volmar_render_loop_cli", options)) return 2;
    const int width = options.width, height = options.height, maxit = options.maxit;
    const char* out = options.out;
    QCoreApplication app(argc, argv);
    volmar::platform::setMessageBoxHandler([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "message [%s] %s\n", caption.c_str(), text.c_str());
    });
    volmar::viewer::setEngineLibraryPath(binFile("VolmarDLL.so"));

    auto doc = std::make_shared<volmar::viewer::FractalDocument>();
    FractalParams& rec = doc->rec;
    newWindowRecord(rec, width, height, maxit, 0, kReferenceFormulaIndex, kReferenceRenderIndex);
    const std::string formula = binFile(kReferenceFormula), render = binFile(kReferenceRender);
    rec.formulaFile = formula.c_str();
    rec.renderFile = render.c_str();
    if (!volmar::viewer::InitializeMainDLL(&rec, doc->entries) || !rec.formulaModule || !rec.renderModule) {
        std::fprintf(stderr, "cannot bind the engine and the plug-ins\n");
        return 1;
    }
    doc->lastFormulaIndex = rec.formulaIndex;
    if (!doc->makePicture(width, height)) return 1;
    PumpHost host;
    doc->host = &host;
    if (doc->UpdateFractal() != volmar::viewer::RenderResult::Finished) {
        std::fprintf(stderr, "the render loop did not finish\n");
        return 1;
    }
    doc->host = nullptr;

    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    unsigned char* p = rgb.data();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(doc->picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            *p++ = static_cast<unsigned char>(qRed(line[x]));
            *p++ = static_cast<unsigned char>(qGreen(line[x]));
            *p++ = static_cast<unsigned char>(qBlue(line[x]));
        }
    }
    if (!writePpm(out, width, height, rgb.data())) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return 0;
}
