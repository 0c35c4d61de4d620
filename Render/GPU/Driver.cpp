/*
 * Creates the process's driver on demand with double-checked locking: CurrentDriver takes the
 * mutex only while the atomic pointer is null, and SetDriverDevice swaps the pointer under that
 * same mutex.
 */
#include "Render/GPU/Driver.h"

#include <mutex>

namespace Tolvane::Core {

std::atomic<Driver*> Driver::kZELocalDriver{nullptr};

namespace {
std::mutex& driverMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

Driver::Driver(GLDevice device) : mDevice(device) {
    mEGL = new EGLPlaceholder();
    mGL = new OpenGLSuite(DefaultOpenGLLibraryPath(device).c_str());
}

Driver::~Driver() {
    delete mGL;
    delete mEGL;
}

Driver* Driver::CurrentDriver() {
    Driver* driver = kZELocalDriver.load(std::memory_order_acquire);
    if (driver != nullptr) return driver;
    std::lock_guard<std::mutex> lock(driverMutex());
    // Another thread may have created the driver while this one waited. Relaxed order is enough,
    // as the mutex already orders the two.
    driver = kZELocalDriver.load(std::memory_order_relaxed);
    if (driver == nullptr) {
        driver = new Driver(kGLDeviceLocal);
        kZELocalDriver.store(driver, std::memory_order_release);
    }
    return driver;
}

void Driver::SetDriverDevice(GLDevice) {
    std::lock_guard<std::mutex> lock(driverMutex());
    Driver* replacement = new Driver(kGLDeviceLocal);
    Driver* old = kZELocalDriver.exchange(replacement, std::memory_order_acq_rel);
    // Null when no driver had been created yet, and deleting null does nothing.
    delete old;
}

std::string Driver::DefaultEGLLibraryPath(GLDevice) { return std::string(); }

std::string Driver::DefaultOpenGLLibraryPath(GLDevice) { return std::string(); }

}  // namespace Tolvane::Core
