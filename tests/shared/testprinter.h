// A printer of Wine's PostScript driver for the tests that print: described by a small PPD of
// the tests' own, it writes its PostScript to a file of the test's choosing.
#pragma once
#include <windows.h>
#include <winspool.h>
#include <fstream>
#include <string>

namespace testprinter {

// Joins the constructor's AddPrinterA to the CreateDCA in DC(): both must go by this one name, or
// the device context would belong to another printer or to none.
inline const char kPrinter[] = "Domvra Test Printer";
inline const char kDriver[] = "Wine PostScript Driver";
// Used twice and the same both times: as the file written into the driver folder and as the
// driver's pDataFile, which names it without a path.
inline const char kPpdName[] = "domvra-test.ppd";

// Letter paper at 300 dpi with a quarter-inch unprintable edge all round.
inline const char kPpd[] = "*PPD-Adobe: \"4.3\"\n"
                           "*FormatVersion: \"4.3\"\n"
                           "*FileVersion: \"1.0\"\n"
                           "*LanguageVersion: English\n"
                           "*LanguageEncoding: ISOLatin1\n"
                           "*PCFileName: \"DOMVRA.PPD\"\n"
                           "*Manufacturer: \"Domvra\"\n"
                           "*Product: \"(Domvra Test)\"\n"
                           "*ModelName: \"Domvra Test\"\n"
                           "*ShortNickName: \"Domvra Test\"\n"
                           "*NickName: \"Domvra Test\"\n"
                           "*PSVersion: \"(3010.000) 0\"\n"
                           "*LanguageLevel: \"3\"\n"
                           "*ColorDevice: True\n"
                           "*DefaultColorSpace: RGB\n"
                           "*FileSystem: False\n"
                           "*Throughput: \"1\"\n"
                           "*LandscapeOrientation: Plus90\n"
                           "*TTRasterizer: Type42\n"
                           "*OpenUI *Resolution: PickOne\n"
                           "*DefaultResolution: 300dpi\n"
                           "*Resolution 300dpi: \"\"\n"
                           "*Resolution 300x600dpi: \"\"\n"
                           "*CloseUI: *Resolution\n"
                           "*OpenUI *PageSize: PickOne\n"
                           "*DefaultPageSize: Letter\n"
                           "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                           "*CloseUI: *PageSize\n"
                           "*OpenUI *PageRegion: PickOne\n"
                           "*DefaultPageRegion: Letter\n"
                           "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                           "*CloseUI: *PageRegion\n"
                           "*DefaultImageableArea: Letter\n"
                           "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n"
                           "*DefaultPaperDimension: Letter\n"
                           "*PaperDimension Letter/US Letter: \"612 792\"\n"
                           "*DefaultFont: Courier\n"
                           "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// A printer of the PostScript driver whose port is a file; removed again with its driver.
class TestPrinter {
public:
    // Works in a fixed order, since a step needs the one before: PPD file, driver, printer.
    // Nothing is thrown on failure; printer_ stays null, so a test asks Ready() before it prints.
    explicit TestPrinter(const std::string& output) : output_(output)
    {
        char dir[MAX_PATH] = "";
        DWORD needed = 0;
        // Returning here leaves ppd_ empty, which tells the destructor that there is no file to
        // delete.
        if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed))
            return;
        // The subfolder matches cVersion = 3 below: version 3 drivers have their files in "3"
        // under the driver directory.
        std::string folder = std::string(dir) + "\\3";
        // CreateDirectoryA makes one level at a time, so the parent comes first. Both fail
        // harmlessly when the folder exists, and their results are not looked at.
        CreateDirectoryA(dir, nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        ppd_ = folder + "\\" + kPpdName;
        // The unnamed stream is closed at the end of this statement, so the PPD is complete on
        // disk before the driver is registered. Binary mode keeps the line ends as written.
        std::ofstream(ppd_, std::ios::binary) << kPpd;
        DRIVER_INFO_3A driver = {};
        driver.cVersion = 3;
        driver.pName = const_cast<char*>(kDriver);
        driver.pDriverPath = const_cast<char*>("wineps.drv");
        driver.pDataFile = const_cast<char*>(kPpdName);
        driver.pConfigFile = const_cast<char*>("wineps.drv");
        // The result is not looked at: without a driver AddPrinterA gives no handle, and that is
        // what Ready() reports.
        AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver));
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinter);
        info.pPortName = const_cast<char*>(output_.c_str());
        info.pDriverName = const_cast<char*>(kDriver);
        info.pPrintProcessor = const_cast<char*>("WinPrint");
        info.pDatatype = const_cast<char*>("RAW");
        info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        // The 2 says that the buffer is a PRINTER_INFO_2A. The handle returned is owned by this
        // object until the destructor.
        printer_ = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    }
    ~TestPrinter()
    {
        // DeletePrinter works through the open handle, so closing comes second.
        if (printer_) {
            DeletePrinter(printer_);
            ClosePrinter(printer_);
        }
        // Comes after the printer, because a driver still in use cannot be removed. It runs
        // without a printer too, for the case that the driver was added and AddPrinterA then
        // failed.
        DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(kDriver));
        if (!ppd_.empty())
            DeleteFileA(ppd_.c_str());
    }
    bool Ready() const { return printer_ != nullptr; }
    // yResolution: a vertical resolution other than the driver's 300 dpi.
    HDC DC(int yResolution = 0) const
    {
        DEVMODEA mode = {};
        mode.dmSize = sizeof mode;
        // A driver heeds just the DEVMODE members flagged here; without DM_YRESOLUTION the
        // vertical value would be ignored.
        mode.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
        // With both set, this is the horizontal resolution: DC(600) asks for 300 x 600 dpi, which
        // the PPD lists.
        mode.dmPrintQuality = 300;
        mode.dmYResolution = static_cast<short>(yResolution);
        // For 0 no DEVMODE is passed and the printer's defaults hold. The caller owns the context
        // and ends it with DeleteDC.
        return CreateDCA("WINSPOOL", kPrinter, nullptr, yResolution ? &mode : nullptr);
    }
private:
    std::string output_;
    std::string ppd_;
    HANDLE printer_ = nullptr;
};

} // namespace testprinter

using testprinter::TestPrinter;
