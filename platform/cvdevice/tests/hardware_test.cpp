// The hardware manager over test-attached instruments, and plug-in properties.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace cvtest;

namespace {

// This returns a new dictionary that the caller must release. Every description has the same
// vendor id, 0x2F3C, which the sibling lookups below pass back.
CVDictionaryRef describe(const char* path, const char* deviceClass, int64_t product, const char* parent = nullptr)
{
    CVMutableDictionaryRef d = CVDictionaryCreate();
    CVDictionarySetObjectForKey(d, kCVHardwarePath, S(path));
    CVDictionarySetObjectForKey(d, kCVHardwareDeviceClass, S(deviceClass));
    CVNumberRef vendor = CVNumberCreateWithInteger(0x2F3C);
    CVNumberRef productID = CVNumberCreateWithInteger(product);
    CVDictionarySetObjectForKey(d, kCVHardwareVendorID, vendor);
    CVDictionarySetObjectForKey(d, kCVHardwareProductID, productID);
    // The local references to the two numbers are dropped once the numbers are stored in the
    // dictionary.
    CVRelease(vendor);
    CVRelease(productID);
    // Without a parent path, a device has no siblings.
    if (parent)
        CVDictionarySetObjectForKey(d, kCVHardwareParentPath, S(parent));
    return d;
}

struct Events {
    std::vector<std::string> log;
    // Matches and removals go into one shared log, so a test can check their relative order.
    static void matched(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context)
    {
        static_cast<Events*>(context)->log.push_back("match " + text(CVHardwareDeviceGetPath(device)));
    }
    static void removed(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context)
    {
        static_cast<Events*>(context)->log.push_back("removal " + text(CVHardwareDeviceGetPath(device)));
    }
};

class Hardware : public LeakCheckedTest {
protected:
    void attach(const char* path, const char* deviceClass, int64_t product, const char* parent = nullptr)
    {
        Ref d(describe(path, deviceClass, product, parent));
        ASSERT_EQ(CVHardwareAttach(d), kCVSuccess);
    }
    // The criteria hold only a device class. The caller owns the returned manager and may replace
    // its criteria before opening it.
    CVHardwareManagerRef makeManager(Events& events, const char* deviceClass, CFRunLoopRef loop)
    {
        CVHardwareManagerRef manager = CVHardwareManagerCreate();
        CVHardwareManagerSetMatchCallback(manager, Events::matched, &events);
        CVHardwareManagerSetRemovalCallback(manager, Events::removed, &events);
        Ref criteria(CVDictionaryCreate());
        CVDictionarySetObjectForKey(criteria, kCVHardwareDeviceClass, S(deviceClass));
        CVHardwareManagerSetDeviceMatchingCriteria(manager, criteria);
        CVHardwareManagerSetRunLoop(manager, loop);
        return manager;
    }
};

TEST_F(Hardware, MatchesInstrumentsPresentBeforeAndAfterOpenAndReportsTheirRemoval)
{
    Ref loop(CVRunLoopCreate());
    Events events;
    attach("sim:hw-1", "vud3", 8200);
    attach("sim:hw-2", "VuPro", 8192);
    // The criteria say "VUD3", yet "vud3" devices match, so class matching ignores case, and the
    // "VuPro" device never matches.
    Ref manager(makeManager(events, "VUD3", loop));
    CVRunLoopRunOnce(loop);
    EXPECT_TRUE(events.log.empty()); // nothing before Open
    ASSERT_EQ(CVHardwareManagerOpen(manager), kCVSuccess);
    EXPECT_TRUE(events.log.empty()); // callbacks only on the run loop
    // sim:hw-1, already present at Open, is reported on this loop turn, and sim:hw-3, attached
    // after Open, on the next.
    CVRunLoopRunOnce(loop);
    attach("sim:hw-3", "vud3", 8200);
    CVRunLoopRunOnce(loop);
    // Detaching is also case-insensitive on the path. Only the matched sim:hw-1 yields a removal.
    EXPECT_EQ(CVHardwareDetach(S("SIM:HW-1")), kCVSuccess);
    EXPECT_EQ(CVHardwareDetach(S("sim:hw-2")), kCVSuccess); // never matched: no removal
    CVRunLoopRunOnce(loop);
    EXPECT_EQ(events.log, (std::vector<std::string>{"match sim:hw-1", "match sim:hw-3", "removal sim:hw-1"}));

    // After Close, detaching a device that was matched earlier produces no callback, and a second
    // detach of the same path reports not found.
    CVHardwareManagerClose(manager);
    EXPECT_EQ(CVHardwareDetach(S("sim:hw-3")), kCVSuccess);
    CVRunLoopRunOnce(loop);
    EXPECT_EQ(events.log.size(), 3u);
    EXPECT_EQ(CVHardwareDetach(S("sim:hw-3")), kCVErrorNotFound);
}

TEST_F(Hardware, EmptyCriteriaMatchNothingAndNumbersMustAgree)
{
    Ref loop(CVRunLoopCreate());
    Events none, byProduct;
    attach("sim:hw-4", "vud3", 8200);
    Ref blank(CVHardwareManagerCreate());
    CVHardwareManagerSetMatchCallback(blank, Events::matched, &none);
    CVHardwareManagerSetRunLoop(blank, loop);
    // A manager with no criteria set matches nothing, not everything.
    CVHardwareManagerOpen(blank);

    Ref manager(makeManager(byProduct, "vud3", loop));
    Ref criteria(CVDictionaryCreate());
    CVDictionarySetObjectForKey(criteria, kCVHardwareDeviceClass, S("vud3"));
    Ref wrongProduct(CVNumberCreateWithInteger(8192));
    // The class agrees, but product 8192 differs from the attached 8200, so the device is not
    // matched. Every given number must be equal.
    CVDictionarySetObjectForKey(criteria, kCVHardwareProductID, wrongProduct);
    CVHardwareManagerSetDeviceMatchingCriteria(manager, criteria);
    CVHardwareManagerOpen(manager);
    CVRunLoopRunOnce(loop);
    EXPECT_TRUE(none.log.empty());
    EXPECT_TRUE(byProduct.log.empty());
    CVHardwareDetach(S("sim:hw-4"));
}

TEST_F(Hardware, SiblingsShareAParent)
{
    attach("sim:table", "VuIO", 8196, "sim:hub-1");
    attach("sim:head", "VuPro", 8192, "sim:hub-1");
    attach("sim:lonely", "VuPro", 8192);
    Ref all(CVHardwareCopyAttachedDevices());
    ASSERT_EQ(CVArrayGetCount(all), 3u);
    // The attached list keeps attach order, so index 1 is sim:head.
    CVHardwareDeviceRef head = CVArrayGetValueAtIndex(all, 1);
    EXPECT_EQ(CVHardwareDeviceGetProductID(head), 8192);
    // A sibling is a device with the same parent path. sim:table is under sim:hub-1 and has
    // product 8196.
    Ref table(CVHardwareDeviceCopyFirstSiblingWithInfo(head, 0x2F3C, 8196));
    ASSERT_NE(table.get(), nullptr);
    EXPECT_EQ(text(CVHardwareDeviceGetPath(table)), "sim:table");
    EXPECT_EQ(CVHardwareDeviceCopyFirstSiblingWithInfo(head, 0x2F3C, 9999), nullptr);
    // Index 2 is sim:lonely, which has no parent and so has no siblings.
    EXPECT_EQ(CVHardwareDeviceCopyFirstSiblingWithInfo(CVArrayGetValueAtIndex(all, 2), 0x2F3C, 8196), nullptr);
    for (const char* path : {"sim:table", "sim:head", "sim:lonely"})
        CVHardwareDetach(S(path));
}

TEST_F(Hardware, AttachRefusesDuplicatesAndPathlessDescriptions)
{
    attach("sim:dup", "vud3", 8200);
    // A path that differs only in case counts as a duplicate.
    Ref again(describe("SIM:DUP", "vud3", 8200));
    EXPECT_EQ(CVHardwareAttach(again), kCVErrorBusy);
    Ref pathless(CVDictionaryCreate());
    EXPECT_EQ(CVHardwareAttach(pathless), kCVErrorInvalidArgument);
    EXPECT_EQ(CVHardwareAttach(nullptr), kCVErrorNullReference);
    CVHardwareDetach(S("sim:dup"));
}

TEST_F(Hardware, LibraryPropertiesComeFromTheFileBesideTheModule)
{
    // The module file itself is never written. Only the properties file beside it, with ".json"
    // appended, is read.
    std::string module = std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp")
                         + "/cvdevice-test-vud3.cvdevice";
    {
        std::ofstream out(module + ".json");
        out << R"({"CVPluginDeviceName": "vud3", "CVPluginDeviceDisplayName": "Vu Display 3",
                   "CVDevicePluginProductID": 8200, "CVHardwareHandlesDisconnection": false,
                   "Nested": {"z": [1, 2.5, "x"], "a": true}})";
    }
    Ref path(CVStringCreateWithCString(module.c_str()));
    Ref library(CVLibraryCreateWithPath(path));
    ASSERT_NE(library.get(), nullptr);
    Ref name(CVLibraryCopyPropertyForKey(library, S("CVPluginDeviceName")));
    EXPECT_EQ(text(name), "vud3");
    Ref product(CVLibraryCopyPropertyForKey(library, S("CVDevicePluginProductID")));
    EXPECT_EQ(CVNumberGetInteger(product), 8200);
    Ref handles(CVLibraryCopyPropertyForKey(library, kCVHardwareHandlesDisconnection));
    EXPECT_TRUE(CVNumberIsBoolean(handles));
    EXPECT_FALSE(CVNumberGetBoolean(handles));
    Ref nested(CVLibraryCopyPropertyForKey(library, S("Nested")));
    // Nested dictionaries keep keys in file order, "z" before "a".
    EXPECT_EQ(text(CVDictionaryGetKeyAtIndex(nested, 0)), "z"); // file order kept
    EXPECT_EQ(CVLibraryCopyPropertyForKey(library, S("Missing")), nullptr);
    EXPECT_EQ(text(CVLibraryGetPath(library)), module);

    {
        std::ofstream out(module + ".json");
        out << "{ broken";
    }
    // A properties file that cannot be parsed still yields a library, but one with an empty
    // property dictionary.
    Ref broken(CVLibraryCreateWithPath(path));
    ASSERT_NE(broken.get(), nullptr);
    Ref properties(CVLibraryCopyProperties(broken));
    EXPECT_EQ(CVDictionaryGetCount(properties), 0u);
    std::remove((module + ".json").c_str());
    // An empty path yields no library.
    EXPECT_EQ(CVLibraryCreateWithPath(S("")), nullptr);
}

} // namespace
