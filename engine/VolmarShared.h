// Records shared by the viewer, the engine library and every plug-in library.
//
// The layouts keep the field order of the original 32-bit records. On a
// 64-bit build every pointer and module handle is 8 bytes wide and every
// field sits at its natural alignment; each reserved range keeps its size.
// All three kinds of deliverable are built from this one header, so the
// offsets below are checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct IterState;

// Plug-in routines: one pointer to the engine's iteration state, no result.
typedef void (*PluginRoutine)(IterState*);

// One record of a plug-in's exported `Info` table.
struct PluginEntry {
    PluginRoutine ImageInit;   // once per picture, before the first pixel
    PluginRoutine PixelInit;   // once per pixel, before the loop
    PluginRoutine Iterate;     // once per iteration step
    const char* description;   // shown and stored by the viewer
    const char* note;          // second text; nobody reads it
};

// The engine's one iteration state, handed to every plug-in callback.
struct IterState {
    double zx;                 // z, real part
    double zy;                 // z, imaginary part
    double cx;                 // c, real part
    double cy;                 // c, imaginary part
    unsigned char reserved0[16];
    double zx_last;            // copy of zx kept by the continuous potential
    double zy_last;
    unsigned char reserved1[112];
    double xdim;               // dimension estimate of the recorded orbit
    double ydim;
    double xmean;              // mean of the recorded orbit
    double ymean;
    double xsum;               // running sums of the samples
    double ysum;
    double xsumsq;             // running sums of squares
    double ysumsq;
    double xmin;               // bounds of the recorded orbit
    double xmax;
    double ymin;
    double ymax;
    double xaux;               // result 3 of the pixel
    double yaux;               // result 4 of the pixel
    double scratch;            // zeroed by the render reset, read by nobody
    double xtmp;               // criterion values of a step
    double ytmp;
    double ztmp;
    double xdev;               // deviation of the recorded orbit
    double ydev;
    unsigned char reserved2[28];
    int32_t xiter;             // iteration at which the x criterion was met
    int32_t yiter;
    int32_t ziter;             // zeroed by the reset, read by nobody
    unsigned char reserved3[24];
    double* xhist;             // history array A
    double* yhist;             // history array B
    double* orbitx;            // history array C: zx of every iteration
    double* orbity;            // history array D: zy of every iteration
    unsigned char reserved4[16];
    double xhi;                // greatest and least samples
    double xlo;
    double yhi;
    double ylo;
    double bailout;            // escape bound on |z|^2 (modes 0 and 2)
    double diverge_limit;      // 1e24, divergence bound of modes 1 and 3
    double epsilon;            // radius of the stalks and bubbles methods
    unsigned char reserved5[8];
    double avgtot;             // (xtot + ytot) / 2
    double scale;              // always 1.0
    double scale2;             // always 1.0
    double xtot;               // result 1 of the pixel
    double ytot;               // result 2 of the pixel
    double total;              // method accumulator
    unsigned char reserved6[28];
    int32_t iter;              // iteration counter
    int32_t maxit;             // iteration limit of the pixel
    int32_t done;              // stop flag
    int32_t julia;             // 1 for a Julia picture
    unsigned char reserved7[4];
    PluginRoutine PixelDone;   // finish routine installed by the render ImageInit
    unsigned char reserved8[4];
};

// The record of one fractal window.
struct FractalParams {
    double cx;                 // c of the pixel in hand
    double cy;
    double zx;                 // pixel point
    double zy;
    double xmin;               // plane edges
    double xmax;
    double xcenter;
    double ymin;
    double ymax;
    double ycenter;
    double zoomX1;             // selection in plane units
    double zoomX2;
    double zoomXCenter;        // kept for the layout
    double zoomY1;
    double zoomY2;
    double zoomYCenter;        // kept for the layout
    double prevXCenter;        // kept for the layout
    double prevYCenter;        // kept for the layout
    double JuliaX;             // Julia constant
    double JuliaY;
    double newMagnification;   // magnification of a zoom to the selection
    double magnification;      // half extent = 2.0 / magnification
    double halfExtentX;        // work values of AdjustCoords
    double halfExtentY;
    double aspectX;
    double aspectY;
    double renderX;            // results of the pixel last computed
    double renderY;
    double fdimX;
    double fdimY;
    double dFactor3;           // "Render" weight
    double dFactor4;           // "FDimension" weight
    double dFactor5;           // "Scaling"
    double epsilon;            // "Stalks && Bubbles Radius"
    double blendRed;           // blended channels times dFactor5
    double blendGreen;
    double blendBlue;
    double RedStep;            // colour multipliers
    double BluStep;
    double GrnStep;
    double RedStart;           // colour offsets
    double BluStart;
    double GrnStart;
    const char* formulaDescription;
    const char* renderDescription;
    const char* formulaFile;   // none or empty: the engine asks the user
    const char* renderFile;
    void* engineModule;        // module handles
    void* formulaModule;
    void* renderModule;
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t Bailout;
    int32_t Maxit;
    int32_t iterationCount;
    unsigned char reserved0[16];
    int32_t formulaIndex;
    int32_t renderIndex;
    int32_t formulaTotal;
    int32_t renderTotal;
    int32_t fractalType;       // 0 Mandelbrot, 1 Newton, 2 Warped M, 3 Warped N
    int32_t blendMethod;       // 1 to 9
    int32_t rgbOrder;          // 1 to 6
    int32_t juliaMode;
    int32_t juliaFixed;
    int32_t insideOut;
};

// Engine entry points, as bound by the viewer.
typedef int32_t (*VolmarRecordEntry)(FractalParams*);
typedef int32_t (*VolmarVoidEntry)(void);

}  // extern "C"

static_assert(sizeof(void*) == 8, "the shared records are laid out for 64-bit builds");

static_assert(sizeof(PluginEntry) == 40);
static_assert(offsetof(PluginEntry, ImageInit) == 0);
static_assert(offsetof(PluginEntry, PixelInit) == 8);
static_assert(offsetof(PluginEntry, Iterate) == 16);
static_assert(offsetof(PluginEntry, description) == 24);
static_assert(offsetof(PluginEntry, note) == 32);

static_assert(offsetof(IterState, zx) == 0x000);
static_assert(offsetof(IterState, zy) == 0x008);
static_assert(offsetof(IterState, cx) == 0x010);
static_assert(offsetof(IterState, cy) == 0x018);
static_assert(offsetof(IterState, reserved0) == 0x020);
static_assert(offsetof(IterState, zx_last) == 0x030);
static_assert(offsetof(IterState, zy_last) == 0x038);
static_assert(offsetof(IterState, reserved1) == 0x040);
static_assert(offsetof(IterState, xdim) == 0x0b0);
static_assert(offsetof(IterState, ydim) == 0x0b8);
static_assert(offsetof(IterState, xmean) == 0x0c0);
static_assert(offsetof(IterState, ymean) == 0x0c8);
static_assert(offsetof(IterState, xsum) == 0x0d0);
static_assert(offsetof(IterState, ysum) == 0x0d8);
static_assert(offsetof(IterState, xsumsq) == 0x0e0);
static_assert(offsetof(IterState, ysumsq) == 0x0e8);
static_assert(offsetof(IterState, xmin) == 0x0f0);
static_assert(offsetof(IterState, xmax) == 0x0f8);
static_assert(offsetof(IterState, ymin) == 0x100);
static_assert(offsetof(IterState, ymax) == 0x108);
static_assert(offsetof(IterState, xaux) == 0x110);
static_assert(offsetof(IterState, yaux) == 0x118);
static_assert(offsetof(IterState, scratch) == 0x120);
static_assert(offsetof(IterState, xtmp) == 0x128);
static_assert(offsetof(IterState, ytmp) == 0x130);
static_assert(offsetof(IterState, ztmp) == 0x138);
static_assert(offsetof(IterState, xdev) == 0x140);
static_assert(offsetof(IterState, ydev) == 0x148);
static_assert(offsetof(IterState, reserved2) == 0x150);
static_assert(offsetof(IterState, xiter) == 0x16c);
static_assert(offsetof(IterState, yiter) == 0x170);
static_assert(offsetof(IterState, ziter) == 0x174);
static_assert(offsetof(IterState, reserved3) == 0x178);
// From here on the 8-byte pointers move the later fields.
static_assert(offsetof(IterState, xhist) == 0x190);
static_assert(offsetof(IterState, yhist) == 0x198);
static_assert(offsetof(IterState, orbitx) == 0x1a0);
static_assert(offsetof(IterState, orbity) == 0x1a8);
static_assert(offsetof(IterState, reserved4) == 0x1b0);
static_assert(offsetof(IterState, xhi) == 0x1c0);
static_assert(offsetof(IterState, xlo) == 0x1c8);
static_assert(offsetof(IterState, yhi) == 0x1d0);
static_assert(offsetof(IterState, ylo) == 0x1d8);
static_assert(offsetof(IterState, bailout) == 0x1e0);
static_assert(offsetof(IterState, diverge_limit) == 0x1e8);
static_assert(offsetof(IterState, epsilon) == 0x1f0);
static_assert(offsetof(IterState, reserved5) == 0x1f8);
static_assert(offsetof(IterState, avgtot) == 0x200);
static_assert(offsetof(IterState, scale) == 0x208);
static_assert(offsetof(IterState, scale2) == 0x210);
static_assert(offsetof(IterState, xtot) == 0x218);
static_assert(offsetof(IterState, ytot) == 0x220);
static_assert(offsetof(IterState, total) == 0x228);
static_assert(offsetof(IterState, reserved6) == 0x230);
static_assert(offsetof(IterState, iter) == 0x24c);
static_assert(offsetof(IterState, maxit) == 0x250);
static_assert(offsetof(IterState, done) == 0x254);
static_assert(offsetof(IterState, julia) == 0x258);
static_assert(offsetof(IterState, reserved7) == 0x25c);
static_assert(offsetof(IterState, PixelDone) == 0x260);
static_assert(offsetof(IterState, reserved8) == 0x268);
static_assert(sizeof(IterState) == 0x270);

static_assert(offsetof(FractalParams, cx) == 0x000);
static_assert(offsetof(FractalParams, cy) == 0x008);
static_assert(offsetof(FractalParams, zx) == 0x010);
static_assert(offsetof(FractalParams, zy) == 0x018);
static_assert(offsetof(FractalParams, xmin) == 0x020);
static_assert(offsetof(FractalParams, xmax) == 0x028);
static_assert(offsetof(FractalParams, xcenter) == 0x030);
static_assert(offsetof(FractalParams, ymin) == 0x038);
static_assert(offsetof(FractalParams, ymax) == 0x040);
static_assert(offsetof(FractalParams, ycenter) == 0x048);
static_assert(offsetof(FractalParams, zoomX1) == 0x050);
static_assert(offsetof(FractalParams, zoomX2) == 0x058);
static_assert(offsetof(FractalParams, zoomXCenter) == 0x060);
static_assert(offsetof(FractalParams, zoomY1) == 0x068);
static_assert(offsetof(FractalParams, zoomY2) == 0x070);
static_assert(offsetof(FractalParams, zoomYCenter) == 0x078);
static_assert(offsetof(FractalParams, prevXCenter) == 0x080);
static_assert(offsetof(FractalParams, prevYCenter) == 0x088);
static_assert(offsetof(FractalParams, JuliaX) == 0x090);
static_assert(offsetof(FractalParams, JuliaY) == 0x098);
static_assert(offsetof(FractalParams, newMagnification) == 0x0a0);
static_assert(offsetof(FractalParams, magnification) == 0x0a8);
static_assert(offsetof(FractalParams, halfExtentX) == 0x0b0);
static_assert(offsetof(FractalParams, halfExtentY) == 0x0b8);
static_assert(offsetof(FractalParams, aspectX) == 0x0c0);
static_assert(offsetof(FractalParams, aspectY) == 0x0c8);
static_assert(offsetof(FractalParams, renderX) == 0x0d0);
static_assert(offsetof(FractalParams, renderY) == 0x0d8);
static_assert(offsetof(FractalParams, fdimX) == 0x0e0);
static_assert(offsetof(FractalParams, fdimY) == 0x0e8);
static_assert(offsetof(FractalParams, dFactor3) == 0x0f0);
static_assert(offsetof(FractalParams, dFactor4) == 0x0f8);
static_assert(offsetof(FractalParams, dFactor5) == 0x100);
static_assert(offsetof(FractalParams, epsilon) == 0x108);
static_assert(offsetof(FractalParams, blendRed) == 0x110);
static_assert(offsetof(FractalParams, blendGreen) == 0x118);
static_assert(offsetof(FractalParams, blendBlue) == 0x120);
static_assert(offsetof(FractalParams, RedStep) == 0x128);
static_assert(offsetof(FractalParams, BluStep) == 0x130);
static_assert(offsetof(FractalParams, GrnStep) == 0x138);
static_assert(offsetof(FractalParams, RedStart) == 0x140);
static_assert(offsetof(FractalParams, BluStart) == 0x148);
static_assert(offsetof(FractalParams, GrnStart) == 0x150);
static_assert(offsetof(FractalParams, formulaDescription) == 0x158);
// From here on the 8-byte pointers and handles move the later fields.
static_assert(offsetof(FractalParams, renderDescription) == 0x160);
static_assert(offsetof(FractalParams, formulaFile) == 0x168);
static_assert(offsetof(FractalParams, renderFile) == 0x170);
static_assert(offsetof(FractalParams, engineModule) == 0x178);
static_assert(offsetof(FractalParams, formulaModule) == 0x180);
static_assert(offsetof(FractalParams, renderModule) == 0x188);
static_assert(offsetof(FractalParams, imageWidth) == 0x190);
static_assert(offsetof(FractalParams, imageHeight) == 0x194);
static_assert(offsetof(FractalParams, Bailout) == 0x198);
static_assert(offsetof(FractalParams, Maxit) == 0x19c);
static_assert(offsetof(FractalParams, iterationCount) == 0x1a0);
static_assert(offsetof(FractalParams, reserved0) == 0x1a4);
static_assert(offsetof(FractalParams, formulaIndex) == 0x1b4);
static_assert(offsetof(FractalParams, renderIndex) == 0x1b8);
static_assert(offsetof(FractalParams, formulaTotal) == 0x1bc);
static_assert(offsetof(FractalParams, renderTotal) == 0x1c0);
static_assert(offsetof(FractalParams, fractalType) == 0x1c4);
static_assert(offsetof(FractalParams, blendMethod) == 0x1c8);
static_assert(offsetof(FractalParams, rgbOrder) == 0x1cc);
static_assert(offsetof(FractalParams, juliaMode) == 0x1d0);
static_assert(offsetof(FractalParams, juliaFixed) == 0x1d4);
static_assert(offsetof(FractalParams, insideOut) == 0x1d8);
static_assert(sizeof(FractalParams) == 0x1e0);  // 0x1dc rounded up to the double alignment

// Engine constants.
namespace volmar {
constexpr int kIterationLimit = 4000;      // largest Maxit the engine accepts; history array length
constexpr double kSmallValue = 1e-24;      // parts below this are lifted
constexpr double kReplacement = 0.01;      // what a tiny part of the pixel point or c becomes
constexpr double kDivergeLimit = 1e24;     // divergence bound of modes 1 and 3
constexpr double kInfoEscape = 4.0;        // escape bound of Volmar_Get_Info
constexpr int kPathBufferSize = 100;       // fixed text buffers: 99 characters and a NUL
}  // namespace volmar
