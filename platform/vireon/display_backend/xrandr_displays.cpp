// The X server's displays: connected XRandR outputs with a CRTC, and their CRTC gamma ramps.
#include "display_backend/backends.h"
#include "display_backend/edid.h"
#include "display_backend/x_connection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace vireon {

namespace {

std::vector<uint8_t> outputEdid(Display* dpy, RROutput output)
{
    std::vector<uint8_t> edid;
    const Atom edidAtom = XInternAtom(dpy, "EDID", True);
    if (edidAtom == None)
        return edid;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XRRGetOutputProperty(dpy, output, edidAtom, 0, 256, False, False, AnyPropertyType, &type, &format, &items,
                             &remaining, &data)
            == Success
        && data && format == 8)
        edid.assign(data, data + items);
    if (data)
        XFree(data);
    return edid;
}

class XrandrDisplays final : public DisplayBackend {
public:
    explicit XrandrDisplays(XConnection connection)
        : x_(std::move(connection))
    {
        enumerate();
    }

    bool simulated() const override { return false; }
    const std::vector<DisplayDescription>& displays() const override { return list_; }

    BackendStatus readRamp(int display, GammaRamp& ramp, std::string& message) const override
    {
        if (display < 0 || display >= static_cast<int>(list_.size()))
            return BackendStatus::BadIndex;
        if (list_[static_cast<size_t>(display)].rampSize <= 0) {
            message = "output " + list_[static_cast<size_t>(display)].outputName + " has no gamma ramp";
            return BackendStatus::Failed;
        }
        XErrorTrap trap(x_.get());
        XRRCrtcGamma* gamma = XRRGetCrtcGamma(x_.get(), crtcs_[static_cast<size_t>(display)]);
        if (!gamma || gamma->size <= 0 || trap.failed()) {
            if (gamma)
                XRRFreeGamma(gamma);
            message = "the X server gave no gamma ramp for output " + list_[static_cast<size_t>(display)].outputName;
            return BackendStatus::Failed;
        }
        const unsigned short* channels[3] = {gamma->red, gamma->green, gamma->blue};
        for (size_t c = 0; c < 3; ++c) {
            const std::vector<uint16_t> resampled = resampleChannel(channels[c], static_cast<size_t>(gamma->size), 256);
            std::copy(resampled.begin(), resampled.end(), ramp[c].begin());
        }
        XRRFreeGamma(gamma);
        return BackendStatus::Ok;
    }

    BackendStatus writeRamp(int display, const GammaRamp& ramp, std::string& message) override
    {
        if (display < 0 || display >= static_cast<int>(list_.size()))
            return BackendStatus::BadIndex;
        const DisplayDescription& d = list_[static_cast<size_t>(display)];
        if (d.rampSize <= 0) {
            message = "output " + d.outputName + " has no gamma ramp";
            return BackendStatus::Failed;
        }
        XRRCrtcGamma* gamma = XRRAllocGamma(d.rampSize);
        if (!gamma) {
            message = "out of memory for a gamma ramp";
            return BackendStatus::Failed;
        }
        unsigned short* channels[3] = {gamma->red, gamma->green, gamma->blue};
        for (size_t c = 0; c < 3; ++c) {
            const std::vector<uint16_t> resampled =
                resampleChannel(ramp[c].data(), 256, static_cast<size_t>(d.rampSize));
            std::copy(resampled.begin(), resampled.end(), channels[c]);
        }
        XErrorTrap trap(x_.get());
        XRRSetCrtcGamma(x_.get(), crtcs_[static_cast<size_t>(display)], gamma);
        XRRFreeGamma(gamma);
        if (trap.failed()) {
            message = "the X server refused the gamma ramp for output " + d.outputName;
            return BackendStatus::Failed;
        }
        return BackendStatus::Ok;
    }

private:
    void enumerate()
    {
        Display* dpy = x_.get();
        const Window root = DefaultRootWindow(dpy);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(dpy, root);
        if (!resources)
            return;
        const RROutput primary = XRRGetOutputPrimary(dpy, root);
        for (int i = 0; i < resources->noutput; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(dpy, resources, resources->outputs[i]);
            if (!info)
                continue;
            if (info->connection == RR_Connected && info->crtc != None) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, resources, info->crtc);
                if (crtc) {
                    DisplayDescription d;
                    d.outputName.assign(info->name, static_cast<size_t>(info->nameLen));
                    d.edid = outputEdid(dpy, resources->outputs[i]);
                    const EdidIdentity identity = parseEdid(d.edid);
                    d.name = identity.monitorName.empty() ? d.outputName : identity.monitorName;
                    d.hardwareId = identity.hardwareId;
                    d.serialNumber = identity.serialNumber;
                    d.x = crtc->x;
                    d.y = crtc->y;
                    d.width = static_cast<int>(crtc->width);
                    d.height = static_cast<int>(crtc->height);
                    d.primary = resources->outputs[i] == primary;
                    d.cloned = std::find(crtcs_.begin(), crtcs_.end(), info->crtc) != crtcs_.end();
                    d.rampSize = XRRGetCrtcGammaSize(dpy, info->crtc);
                    XRRFreeCrtcInfo(crtc);
                    // Qt puts the primary screen first; the engine follows it.
                    const auto at = d.primary ? 0 : list_.size();
                    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(at), d);
                    crtcs_.insert(crtcs_.begin() + static_cast<std::ptrdiff_t>(at), info->crtc);
                }
            }
            XRRFreeOutputInfo(info);
        }
        XRRFreeScreenResources(resources);
        if (!list_.empty() && !list_[0].primary)
            list_[0].primary = true; // without a primary output, the first one counts as primary, as in Qt
    }

    XConnection x_;
    std::vector<DisplayDescription> list_;
    std::vector<RRCrtc> crtcs_;
};

} // namespace

std::unique_ptr<DisplayBackend> openXrandrDisplays(std::string& message)
{
    XConnection connection = XConnection::open(message);
    if (!connection.get())
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(connection.get(), &eventBase, &errorBase)
        || !XRRQueryVersion(connection.get(), &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
        message = "the X server has no RandR 1.2";
        return nullptr;
    }
    return std::make_unique<XrandrDisplays>(std::move(connection));
}

int xDisplayIndexOfOutput(const std::string& outputName)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return -1;
    std::string message;
    const std::unique_ptr<DisplayBackend> server = openXrandrDisplays(message);
    if (!server)
        return -1;
    const std::vector<DisplayDescription>& displays = server->displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].outputName == outputName)
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<DisplayBackend> openDisplayBackend(std::string& message)
{
    const char* simulation = std::getenv("HUEMARO_SIMULATION");
    if (simulation && *simulation)
        return openSimulatedDisplays(message);
    return openXrandrDisplays(message);
}

} // namespace vireon
