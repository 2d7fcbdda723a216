#include "core/l10n.h"

#include <QHash>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Language {
  QString code;
  // In table order, so the keys can be listed as the table has them.
  std::vector<std::pair<QString, QString>> texts;
};

// Built once, never changed. Every language has the same keys in the same order.
const std::vector<Language>& table() {
  static const std::vector<Language> languages = {
      {u"ja"_s,
        {
         {u"appTitle"_s, u"Ostrivel"_s},
         {u"connected"_s, u"接続済み"_s},
         {u"connecting"_s, u"接続中..."_s},
         {u"disconnecting"_s, u"切断中..."_s},
         {u"disconnected"_s, u"未接続"_s},
         {u"tapConnect"_s, u"クリックして接続"_s},
         {u"tapDisconnect"_s, u"クリックして切断"_s},
         {u"noProfile"_s, u"接続情報をインポートしてください"_s},
         {u"import_"_s, u"インポート"_s},
         {u"settings"_s, u"設定"_s},
         {u"server"_s, u"サーバー"_s},
         {u"port"_s, u"ポート"_s},
         {u"protocol"_s, u"プロトコル"_s},
         {u"sni"_s, u"SNI"_s},
         {u"importTitle"_s, u"接続情報インポート"_s},
         {u"pasteLink"_s, u"vless://リンクを貼り付け"_s},
         {u"clipboard"_s, u"クリップボード"_s},
         {u"importBtn"_s, u"インポート"_s},
         {u"importSuccess"_s, u"接続情報をインポートしました"_s},
         {u"invalidLink"_s, u"無効なVLESSリンクです"_s},
         {u"noClipboard"_s, u"クリップボードにデータがありません"_s},
         {u"deleteProfile"_s, u"プロファイルを削除"_s},
         {u"website"_s, u"ウェブサイト"_s},
         {u"contact"_s, u"お問い合わせ"_s},
         {u"welcomeTitle"_s, u"Ostrivel へようこそ"_s},
         {u"welcomeSubtitle"_s, u"高速・安全な VLESS + XTLS-Reality VPN"_s},
         {u"serviceSetup"_s, u"VPNサービスセットアップ"_s},
         {u"serviceSetupDesc"_s, u"Ostrivel はVLESSプロトコルとXTLS-Reality技術を使用して、高速で安全なVPN接続を提供します。\n\n初回のみVPNヘルパーのインストールが必要です。管理者パスワードが求められます。"_s},
         {u"installService"_s, u"セットアップを開始"_s},
         {u"serviceInstalling"_s, u"インストール中..."_s},
         {u"serviceError"_s, u"サービスの起動に失敗しました"_s},
         {u"uninstallService"_s, u"サービスをアンインストール"_s},
         {u"feature1"_s, u"高速接続"_s},
         {u"feature1Desc"_s, u"XTLS-Reality で低遅延"_s},
         {u"feature2"_s, u"強力な暗号化"_s},
         {u"feature2Desc"_s, u"VLESS プロトコル"_s},
         {u"feature3"_s, u"ワンクリック"_s},
         {u"feature3Desc"_s, u"簡単な接続操作"_s},
        }},
      {u"en"_s,
        {
         {u"appTitle"_s, u"Ostrivel"_s},
         {u"connected"_s, u"Connected"_s},
         {u"connecting"_s, u"Connecting..."_s},
         {u"disconnecting"_s, u"Disconnecting..."_s},
         {u"disconnected"_s, u"Disconnected"_s},
         {u"tapConnect"_s, u"Click to connect"_s},
         {u"tapDisconnect"_s, u"Click to disconnect"_s},
         {u"noProfile"_s, u"Import connection info to start"_s},
         {u"import_"_s, u"Import"_s},
         {u"settings"_s, u"Settings"_s},
         {u"server"_s, u"Server"_s},
         {u"port"_s, u"Port"_s},
         {u"protocol"_s, u"Protocol"_s},
         {u"sni"_s, u"SNI"_s},
         {u"importTitle"_s, u"Import Connection"_s},
         {u"pasteLink"_s, u"Paste vless:// link"_s},
         {u"clipboard"_s, u"Clipboard"_s},
         {u"importBtn"_s, u"Import"_s},
         {u"importSuccess"_s, u"Profile imported successfully"_s},
         {u"invalidLink"_s, u"Invalid VLESS link"_s},
         {u"noClipboard"_s, u"No data in clipboard"_s},
         {u"deleteProfile"_s, u"Delete Profile"_s},
         {u"website"_s, u"Website"_s},
         {u"contact"_s, u"Contact Us"_s},
         {u"welcomeTitle"_s, u"Welcome to Ostrivel"_s},
         {u"welcomeSubtitle"_s, u"Fast & Secure VLESS + XTLS-Reality VPN"_s},
         {u"serviceSetup"_s, u"VPN Service Setup"_s},
         {u"serviceSetupDesc"_s, u"Ostrivel uses the VLESS protocol with XTLS-Reality technology to provide fast and secure VPN connections.\n\nA one-time setup is required to install the VPN helper. You will be asked for your administrator password."_s},
         {u"installService"_s, u"Start Setup"_s},
         {u"serviceInstalling"_s, u"Installing..."_s},
         {u"serviceError"_s, u"Failed to start service"_s},
         {u"uninstallService"_s, u"Uninstall Service"_s},
         {u"feature1"_s, u"Fast Connection"_s},
         {u"feature1Desc"_s, u"Low latency with XTLS-Reality"_s},
         {u"feature2"_s, u"Strong Encryption"_s},
         {u"feature2Desc"_s, u"VLESS protocol"_s},
         {u"feature3"_s, u"One Click"_s},
         {u"feature3Desc"_s, u"Easy connect & disconnect"_s},
        }},
      {u"zh"_s,
        {
         {u"appTitle"_s, u"Ostrivel"_s},
         {u"connected"_s, u"已连接"_s},
         {u"connecting"_s, u"连接中..."_s},
         {u"disconnecting"_s, u"断开中..."_s},
         {u"disconnected"_s, u"未连接"_s},
         {u"tapConnect"_s, u"点击连接"_s},
         {u"tapDisconnect"_s, u"点击断开"_s},
         {u"noProfile"_s, u"请导入连接信息"_s},
         {u"import_"_s, u"导入"_s},
         {u"settings"_s, u"设置"_s},
         {u"server"_s, u"服务器"_s},
         {u"port"_s, u"端口"_s},
         {u"protocol"_s, u"协议"_s},
         {u"sni"_s, u"SNI"_s},
         {u"importTitle"_s, u"导入连接信息"_s},
         {u"pasteLink"_s, u"粘贴 vless:// 链接"_s},
         {u"clipboard"_s, u"剪贴板"_s},
         {u"importBtn"_s, u"导入"_s},
         {u"importSuccess"_s, u"连接信息导入成功"_s},
         {u"invalidLink"_s, u"无效的VLESS链接"_s},
         {u"noClipboard"_s, u"剪贴板中无数据"_s},
         {u"deleteProfile"_s, u"删除配置"_s},
         {u"website"_s, u"网站"_s},
         {u"contact"_s, u"联系我们"_s},
         {u"welcomeTitle"_s, u"欢迎使用 Ostrivel"_s},
         {u"welcomeSubtitle"_s, u"快速安全的 VLESS + XTLS-Reality VPN"_s},
         {u"serviceSetup"_s, u"VPN 服务设置"_s},
         {u"serviceSetupDesc"_s, u"Ostrivel 使用 VLESS 协议和 XTLS-Reality 技术提供快速安全的 VPN 连接。\n\n首次使用需要安装 VPN 助手，将请求管理员密码。"_s},
         {u"installService"_s, u"开始设置"_s},
         {u"serviceInstalling"_s, u"安装中..."_s},
         {u"serviceError"_s, u"服务启动失败"_s},
         {u"uninstallService"_s, u"卸载服务"_s},
         {u"feature1"_s, u"快速连接"_s},
         {u"feature1Desc"_s, u"XTLS-Reality 低延迟"_s},
         {u"feature2"_s, u"强加密"_s},
         {u"feature2Desc"_s, u"VLESS 协议"_s},
         {u"feature3"_s, u"一键操作"_s},
         {u"feature3Desc"_s, u"简单连接断开"_s},
        }},
  };
  return languages;
}

// Texts beyond the fixed table, for names that screen readers speak and later additions: the
// same languages in the same order, the same fallback. Each row is one key in ja, en, zh.
struct ExtraRow {
  QString key, ja, en, zh;
};

const std::vector<ExtraRow>& extraRows() {
  static const std::vector<ExtraRow> rows = {
      {u"actionConnect"_s, u"接続"_s, u"Connect"_s, u"连接"_s},
      {u"actionDisconnect"_s, u"切断"_s, u"Disconnect"_s, u"断开"_s},
      {u"actionClose"_s, u"閉じる"_s, u"Close"_s, u"关闭"_s},
      {u"themeDark"_s, u"ダークモード"_s, u"Dark"_s, u"深色模式"_s},
      {u"themeLight"_s, u"ライトモード"_s, u"Light"_s, u"浅色模式"_s},
      {u"busy"_s, u"処理中"_s, u"Busy"_s, u"处理中"_s},
      {u"openApp"_s, u"Ostrivel を開く"_s, u"Open Ostrivel"_s, u"打开 Ostrivel"_s},
      {u"quit"_s, u"終了"_s, u"Quit"_s, u"退出"_s},
      {u"leakProtection"_s, u"漏洩保護"_s, u"Leak protection"_s, u"防泄漏保护"_s},
      {u"leakProtectionDesc"_s, u"IPv6 を遮断し、DNS をトンネル経由にします"_s,
       u"Blocks IPv6 and sends DNS through the tunnel"_s, u"阻止 IPv6，DNS 经由隧道"_s},
      {u"leakProtectionNextConnect"_s, u"次回の接続から有効になります"_s, u"Takes effect at the next connect"_s,
       u"下次连接时生效"_s},
  };
  return rows;
}

using Index = QHash<QString, QHash<QString, QString>>;

const Index& index() {
  static const Index built = [] {
    Index out;
    for (const Language& language : table()) {
      auto& texts = out[language.code];
      for (const auto& [key, text] : language.texts) texts.insert(key, text);
    }
    return out;
  }();
  return built;
}

const Index& extraIndex() {
  static const Index built = [] {
    Index out;
    for (const ExtraRow& row : extraRows()) {
      out[u"ja"_s].insert(row.key, row.ja);
      out[u"en"_s].insert(row.key, row.en);
      out[u"zh"_s].insert(row.key, row.zh);
    }
    return out;
  }();
  return built;
}

QString lookUp(const Index& languages, const QString& key, const QString& languageCode) {
  if (auto language = languages.constFind(languageCode); language != languages.cend()) {
    if (auto text = language->constFind(key); text != language->cend()) return *text;
  }
  const auto& japanese = languages[u"ja"_s];
  if (auto text = japanese.constFind(key); text != japanese.cend()) return *text;
  return key;
}

}  // namespace

QString t(const QString& key, const QString& languageCode) { return lookUp(index(), key, languageCode); }

const QStringList& l10nKeys() {
  static const QStringList keys = [] {
    QStringList out;
    for (const auto& entry : table().front().texts) out << entry.first;
    return out;
  }();
  return keys;
}

QString extraText(const QString& key, const QString& languageCode) {
  return lookUp(extraIndex(), key, languageCode);
}

const QStringList& extraKeys() {
  static const QStringList keys = [] {
    QStringList out;
    for (const ExtraRow& row : extraRows()) out << row.key;
    return out;
  }();
  return keys;
}
