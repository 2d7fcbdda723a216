#pragma once

// The app's shared objects, each made once on first use by the one ProviderContainer at the root
// and disposed of when it ends. Screens find every service and every piece of state through these.

#include "providers/provider_container.h"

class ConnectionNotifier;
class LeakProtectionNotifier;
class LocaleNotifier;
class ProfileNotifier;
class ServiceInstaller;
class ServiceIpc;
class ServiceReady;
class StorageService;
class ThemeModeNotifier;
class VpnService;

extern const Provider<StorageService> storageProvider;
extern const Provider<ServiceIpc> serviceIpcProvider;
extern const Provider<ServiceInstaller> serviceInstallerProvider;
extern const Provider<VpnService> vpnServiceProvider;
extern const Provider<ConnectionNotifier> connectionProvider;
extern const Provider<ProfileNotifier> profileProvider;
extern const Provider<LocaleNotifier> localeProvider;
extern const Provider<ThemeModeNotifier> themeModeProvider;
extern const Provider<LeakProtectionNotifier> leakProtectionProvider;
extern const Provider<ServiceReady> serviceReadyProvider;
