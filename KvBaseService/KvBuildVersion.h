/*
 * Holds the texts and publish time of one published version; the constructor sets them and no
 * method changes them, so the skip choice goes to the app settings instead.
 */
#pragma once

#include <Mirtavel/IKvBuildVersion.h>

namespace Mirtavel
{
// Filled once by the update service's reply handler.
class KvBuildVersion final : public IKvBuildVersion
{
public:
    KvBuildVersion(std::string version, std::string updateContent, std::string downloadURL,
        std::shared_ptr<const IKvDateTime> publishTime);

    std::string GetVersion() const override { return m_version; }
    std::string GetUpdateContent() const override { return m_updateContent; }
    std::shared_ptr<const IKvDateTime> GetPublishTime() const override { return m_publishTime; }
    std::string GetDownloadURL() const override { return m_downloadURL; }
    bool IsSkipped() const override;
    void SkipThisVersion() const override;

private:
    std::string m_version;
    std::string m_updateContent;
    std::string m_downloadURL;
    // The constructor doesn't check it: given a null pointer, GetPublishTime returns null.
    std::shared_ptr<const IKvDateTime> m_publishTime;
};
} // namespace Mirtavel
