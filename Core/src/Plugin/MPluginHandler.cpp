/*
 * Loads plug-in libraries, keeps the factory object that each one creates, and unloads them again.
 * Load turns a path into file names and passes each new one to LoadLibrary, which opens it under a
 * guard, calls its exported function and lets Record move both into the lists. Unload and Close go
 * the other way: they take a pair out, drop the factory handle and then close the library. That
 * order matters because the factory's code, its destructor included, lies in the library.
 */
#include "MPluginHandler.h"

#include "Container/MListImplVector.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "PluginLibrary.h"
#include "PluginSearch.h"

#include <cxxabi.h>

#include <cerrno>
#include <exception>
#include <vector>

namespace Core {

namespace {

// The codes under which the entry points run and take the lock.
constexpr int kConstructorCode = 77809016;
constexpr int kDestructorCode = 61439283;
constexpr int kLoadCode = 99085539;
constexpr int kGetPluginsCode = 96941935;
constexpr int kUnloadCode = 64129340;
constexpr int kCloseCode = 95008116;

// The codes of particular failures, raised with the system's error text.
constexpr int kSearchFailedCode = 12607344;
constexpr int kFactoryFailedCode = 99602967;
constexpr int kNullFactoryCode = 40030776;
constexpr int kRecordFailedCode = 63747615;
constexpr int kUnloadNullCode = 54309525;
constexpr int kCloseNullCode = 40844606;

[[noreturn]] void RaiseErrorInPlugin(int raiseCode, const MString& path) {
    RaiseWithSystemText(raiseCode, ("Error in plugin: " + path).view(), errno);
}

}  // namespace

MPluginHandler::Module::Module(const MString& path, void* library) : library_(library) { SetName(path); }

MPluginHandler::Module::~Module() { Free(); }

void MPluginHandler::Module::Free() {
    ClosePluginLibrary(library_);
    // The destructor calls Free again after Unload or Close has done so; the null makes that
    // second call harmless.
    library_ = nullptr;
}

MPluginHandler::MPluginHandler() {
    Guarded(kConstructorCode, [&] {
        LOG("Loading plugin handler");
        plugins = MReference<IList<MReference<IPlugin>>>(new MListImplVector<MReference<IPlugin>>);
        dlls = MReference<IList<MReference<Module>>>(new MListImplVector<MReference<Module>>);
        SetName("PluginHandler");
        plugins->SetName("PluginHandler/plugins");
        dlls->SetName("PluginHandler/dlls");
    });
}

MPluginHandler::~MPluginHandler() {
    GuardedNoThrow(kDestructorCode, [&] {
        Close();
        // Factories first: should Close have stopped early, a library must
        // still be loaded when the code of its factory runs.
        plugins = MReference<IList<MReference<IPlugin>>>();
        // Once its last handle goes, a Module's destructor unloads a library that Close did not
        // reach.
        dlls = MReference<IList<MReference<Module>>>();
    });
}

// A failing library does not stop the others. If the second of three files fails, the first and
// third are still loaded and then the second's error is raised. Repeating the call skips all three
// and raises nothing, until Close clears failed_.
void MPluginHandler::Load(const MString& path) {
    Guarded(kLoadCode, [&] {
        ObjScopeLock lock(GetId32(), kLoadCode);
        std::vector<MString> found;
        try {
            found = FindPluginLibraries(PluginSearchFor(path));
        } catch (const Exception&) {
            RaiseWithSystemText(kSearchFailedCode, ("Error while search directory: " + path).view(), errno);
        }
        std::exception_ptr firstFailure;
        for (const MString& library : found) {
            if (dlls->Contains(library) || failed_.count(library) > 0) continue;
            try {
                LoadLibrary(library);
            } catch (const Exception&) {
                failed_.insert(library);
                if (!firstFailure)
                    firstFailure = std::current_exception();
                else
                    LogCaught(kLoadCode);
            }
        }
        if (firstFailure) std::rethrow_exception(firstFailure);
    });
}

void MPluginHandler::LoadLibrary(const MString& path) {
    LOG(path + "\r\n");
    TryReadingPluginFile(path);
    // From here on any exception unloads the library through the guard, until Record releases it.
    PluginLibraryGuard library(OpenPluginLibrary(path));
    const CreatePluginFunction create = FindPluginFactory(library.Get(), path);

    // Any failure of the factory counts, a foreign one too: its exception
    // object may belong to the library, so it must be gone before the
    // library is unloaded. A pointer stored before the failure is not trusted.
    IPlugin* factory = nullptr;
    bool failed = false;
    try {
        create(&factory);
    } catch (abi::__forced_unwind&) {
        // glibc unwinds a cancelled thread with this exception and aborts the process if a handler
        // swallows it, so it must pass on.
        throw;
    } catch (...) {
        failed = true;
    }
    if (failed) RaiseErrorInPlugin(kFactoryFailedCode, path);
    if (factory == nullptr) RaiseErrorInPlugin(kNullFactoryCode, path);
    Record(factory, path, library);
}

void MPluginHandler::Record(IPlugin* factory, const MString& path, PluginLibraryGuard& library) {
    try {
        // Declared first so that it goes last: on a failure the factory's
        // handle is released while its library is still loaded.
        MReference<Module> module;
        MReference<IPlugin> plugin(factory);
        module = MReference<Module>(new Module(path, library.Get()));
        // Released only once the Module owns the handle. Any earlier, a failing allocation would
        // leave the library loaded; without the release, guard and Module would both close it.
        library.Release();
        plugins->Add(plugin);
        try {
            dlls->Add(module);
        } catch (...) {
            // Takes back the factory just added, so that the lists keep equal lengths and matching
            // indexes.
            plugins->RemoveAt(plugins->Count() - 1);
            throw;
        }
    } catch (const Exception&) {
        // The handles declared inside the try block are gone by now. The new error replaces the
        // caught one and names the library.
        RaiseErrorInPlugin(kRecordFailedCode, path);
    }
}

MReference<IConstList<MReference<IPlugin>>> MPluginHandler::GetPlugins() {
    return Guarded(kGetPluginsCode, [&] {
        // The lock covers only the making of the reference; the caller walks the list after it has
        // been released.
        ObjScopeLock lock(GetId32(), kGetPluginsCode);
        return MReference<IConstList<MReference<IPlugin>>>(plugins);
    });
}

// Removes only the first entry with this name; a name that is not found ends the loop without an
// error.
void MPluginHandler::Unload(const MString& name) {
    ObjScopeLock lock(GetId32(), kUnloadCode);
    for (int i = 0; i < plugins->Count(); ++i) {
        // These handles keep both objects alive while their list entries are removed below.
        MReference<Module> module = dlls->Get(i);
        MReference<IPlugin> plugin = plugins->Get(i);
        if (!plugin.IsValid() || !module.IsValid()) RaiseWithSystemText(kUnloadNullCode, "Null plugin", errno);
        if (plugin->GetName() != name) continue;

        LOG("Unloading " + plugin->GetName());
        plugins->RemoveAt(i);
        dlls->RemoveAt(i);
        plugin = MReference<IPlugin>();
        // Closes the library even if a caller still holds the factory, so such handles must be
        // gone before Unload.
        module->Free();
        LOG(" - ok");
        return;
    }
}

void MPluginHandler::Close() {
    ObjScopeLock lock(GetId32(), kCloseCode);
    LOG("Closing plugin handler");
    // Lets a later Load try the failed libraries again.
    failed_.clear();
    while (plugins->Count() > 0) {
        // The module handle is declared first so that it goes last.
        MReference<Module> module;
        // Taking from the end releases the plug-ins in reverse load order and leaves the other
        // indexes unchanged.
        MReference<IPlugin> plugin = plugins->Take(plugins->Count() - 1);
        module = dlls->Take(dlls->Count() - 1);
        // Both lists have already given up this pair, so after a raise another Close goes on with
        // the one before it.
        if (!plugin.IsValid() || !module.IsValid()) RaiseWithSystemText(kCloseNullCode, "Null plugin", errno);

        LOG("Unloading " + plugin->GetName());
        plugin = MReference<IPlugin>();
        module->Free();
        LOG(" - ok");
    }
    LOG("ok");
}

}  // namespace Core
