#include "providers/providers.h"

#include "platform/installer_paths.h"
#include "providers/connection_notifier.h"
#include "providers/leak_protection_notifier.h"
#include "providers/locale_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/service_ready.h"
#include "providers/theme_mode_notifier.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"

const Provider<StorageService> storageProvider{
    [](ProviderContainer&) { return std::make_unique<StorageService>(); }};

const Provider<ServiceIpc> serviceIpcProvider{
    [](ProviderContainer&) { return std::make_unique<ServiceIpc>(); },
    [](ServiceIpc& ipc) { ipc.dispose(); }};

const Provider<ServiceInstaller> serviceInstallerProvider{
    [](ProviderContainer&) { return std::make_unique<ServiceInstaller>(platformInstallerConfig()); }};

const Provider<VpnService> vpnServiceProvider{
    [](ProviderContainer& c) { return std::make_unique<VpnService>(&c.read(serviceIpcProvider)); },
    [](VpnService& service) { service.dispose(); }};

const Provider<ConnectionNotifier> connectionProvider{
    [](ProviderContainer& c) { return std::make_unique<ConnectionNotifier>(c.read(vpnServiceProvider), c); },
    [](ConnectionNotifier& n) { n.dispose(); }};

const Provider<ProfileNotifier> profileProvider{
    [](ProviderContainer& c) { return std::make_unique<ProfileNotifier>(c.read(storageProvider)); },
    [](ProfileNotifier& n) { n.dispose(); }};

const Provider<LocaleNotifier> localeProvider{
    [](ProviderContainer& c) { return std::make_unique<LocaleNotifier>(c.read(storageProvider)); },
    [](LocaleNotifier& n) { n.dispose(); }};

const Provider<ThemeModeNotifier> themeModeProvider{
    [](ProviderContainer& c) { return std::make_unique<ThemeModeNotifier>(c.read(storageProvider)); },
    [](ThemeModeNotifier& n) { n.dispose(); }};

const Provider<LeakProtectionNotifier> leakProtectionProvider{
    [](ProviderContainer& c) { return std::make_unique<LeakProtectionNotifier>(c.read(storageProvider)); },
    [](LeakProtectionNotifier& n) { n.dispose(); }};

const Provider<ServiceReady> serviceReadyProvider{
    [](ProviderContainer&) { return std::make_unique<ServiceReady>(); }};
