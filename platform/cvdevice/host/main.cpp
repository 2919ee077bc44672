// cvdevicehost <module.cvdevice> <hardware path>: one plug-in process, started
// by the broker for one instrument.
#include <cvdevice/CVDeviceBroker.h>

int main(int argc, char* argv[])
{
    return CVDeviceHostMain(argc, argv);
}
