// Seeded mutations of real files: the catalog template and files the writer made. Every
// mutant is either refused with a file error code, leaving the file empty and nothing the
// runtime or the renderer made behind, or read into a model that declares, compiles and links
// without harm and that the writer stores in a form the reader takes again.
#include <random>
#include "rcore.h"
#include "support.h"
#include "../../kvdr/rmem.h"

namespace {

class Mutants : public NativeTest {
protected:
    void SetUp() override
    {
        NativeTest::SetUp();
        gRMemTrack = 1;
        ASSERT_EQ(SaveAs(Keep(UnivModel()), "univ.kvb"), RC_OK);
    }
    void TearDown() override
    {
        NativeTest::TearDown();
        gRMemTrack = 0;
    }

    // One mutant through the reader, the scan and, when taken, the runtime and the writer.
    void Check(const std::vector<uint8_t>& bytes, bool mustFail)
    {
        for (bool scan : {true, false}) {
            RFile* f = RFileNew();
            f->file = MemInputFileTNew(bytes.empty() ? reinterpret_cast<const uint8_t*>("") : bytes.data(),
                                       static_cast<uint32_t>(bytes.size()), 0);
            const size_t made = RMemLive();
            const int32_t objects = rcLiveObjectCount();
            ResultCode rc = BROpen(f);
            if (rc == RC_OK)
                rc = scan ? BRScan(f) : BRRead(f);
            BRClose(f);
            if (rc != RC_OK) {
                ++refused_;
                EXPECT_TRUE(rc == RC_NOMEM || (rc >= RC_FILE && rc <= RC_FILE_SERVER_FULL)) << rc;
                EXPECT_TRUE(ModelEmpty(f));
                EXPECT_EQ(RMemLive(), made);
                EXPECT_EQ(rcLiveObjectCount(), objects);
            } else {
                EXPECT_FALSE(mustFail);
                if (!scan)
                    Use(f);
            }
            gFakeShell.reports.clear();
            if (f->openFileIndex >= 0)
                RFileSubPtr(EngineGet(), f);
            RFileDel(f);
        }
    }

    void Use(RFile* f)
    {
        ++taken_;
        ASSERT_EQ(SaveAs(f, "mutant.kvc"), RC_OK);
        ResultCode rc;
        RFile* again = ReadPath(PathOf("mutant.kvc"), &rc);
        EXPECT_EQ(rc, RC_OK);
        RFileDel(again);
        Instance(f);
    }

    int refused_ = 0;
    int taken_ = 0;
};

} // namespace

TEST_F(Mutants, DamagedFilesAreRefusedOrReadSafely)
{
    std::vector<std::vector<uint8_t>> corpus;
    corpus.push_back(ImportedImagesCatalog());
    {
        // A written project with an initialiser, own summaries and a stored model.
        RFile* f = Keep(ModelNew(FILEKIND_PROJECT, "mixed.kvp", ID(0, 9, 0), "Mixed"));
        int32_t univ = EntryAdd(f, "univ.kvb", ID(0, kUniv, 0));
        ImportItemAdd(f, univ, 26, ID(0, kUniv, 213), 1);
        ImportItemAdd(f, univ, 27, ID(0, kUniv, 224), 1);
        RPartDef* part = PartDefAdd(f, PART_3D, ID(0, 9, 1), "Part");
        NodeInstAdd(part, univ, 0);
        RPartRenderInit(part);
        std::vector<uint8_t> model = TriangleModel();
        RPart3dRender* r = static_cast<RPart3dRender*>(part->render);
        r->size = static_cast<int32_t>(model.size());
        r->block = malloc(model.size());
        memcpy(r->block, model.data(), model.size());
        RPartDef* scene = PartDefAdd(f, PART_SCENE, ID(0, 9, 2), "Scene");
        NodeInstAdd(scene, univ, 0);
        RPartInst* placed = PartInstAdd(scene, 0, 1);
        ValueInitAdd(placed, {2, 1, 0x8000}, 3.0f);
        RSummaryBasic* own = RSummaryBasicNew();
        own->nameIndex = StringAdd(f, "Placed part");
        RSummaryBasicAddToDecl(placed, own);
        RPartDef* doc = PartDefAdd(f, PART_DOCUMENT, ID(0, 9, 3), "Doc");
        NodeInstAdd(doc, univ, 1);
        PartInstAdd(doc, 0, 2);
        ASSERT_EQ(SaveAs(f, "mixed.kvp"), RC_OK);
        corpus.push_back(FileBytes(PathOf("mixed.kvp")));
        RFile* picture = Keep(ModelNew(FILEKIND_CATALOG, "pictures.kvc", ID(0, 10, 0), "Pictures"));
        RPartDef* tile = PartDefAdd(picture, PART_PICTURE, ID(0, 10, 1), "Tile");
        std::vector<uint8_t> bmp = SmallBmp();
        FileT* in = MemInputFileTNew(bmp.data(), static_cast<uint32_t>(bmp.size()), 0);
        FileOpen(in);
        ASSERT_EQ(RCreateTexture(in, static_cast<int32_t>(bmp.size()), tile, RIMAGE_BMP, RTEXTURE_KEEP_BYTES), RC_OK);
        FileTDel(in);
        ASSERT_EQ(SaveAs(picture, "pictures.kvc"), RC_OK);
        corpus.push_back(FileBytes(PathOf("pictures.kvc")));
    }

    std::mt19937 random(0x6B766462);
    for (const std::vector<uint8_t>& original : corpus) {
        ASSERT_GT(original.size(), 54u);
        taken_ = 0;
        Check(original, false);
        EXPECT_EQ(taken_, 1);

        // Every shorter file, with the length word as it was and telling the truth.
        for (size_t n = 0; n < original.size(); ++n) {
            std::vector<uint8_t> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(n));
            Check(cut, true);
            LengthFix(cut);
            Check(cut, true);
        }

        for (int i = 0; i < 1500; ++i) {
            std::vector<uint8_t> m = original;
            auto at = [&](size_t room) { return static_cast<size_t>(random() % (m.size() - room)); };
            switch (random() % 4) {
            case 0:     // a few bytes changed
                for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k)
                    m[at(0)] = static_cast<uint8_t>(random());
                break;
            case 1:     // a word made large: lengths and counts beyond the data
                Put32(m, at(4), 0xFFFFFFFFu - static_cast<uint32_t>(random() % 0x10000));
                break;
            case 2:     // a word made small: counts, indices and references
                Put32(m, at(4), static_cast<uint32_t>(random() % 300));
                break;
            default:    // a byte taken out or put in
                if (random() % 2)
                    m.erase(m.begin() + static_cast<std::ptrdiff_t>(at(1)));
                else
                    m.insert(m.begin() + static_cast<std::ptrdiff_t>(at(0)), static_cast<uint8_t>(random()));
                break;
            }
            if (random() % 8 != 0)
                LengthFix(m);
            Check(m, false);
        }
    }
    // Random bytes behind a good header.
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> m(corpus[0].begin(), corpus[0].begin() + 54);
        for (size_t n = random() % 400; n > 0; --n)
            m.push_back(static_cast<uint8_t>(random()));
        LengthFix(m);
        Check(m, false);
    }
    EXPECT_GT(refused_, 0);
}
