// A clang plugin for the test tree's batched units (CMake's unity sources,
// unity_<n>_cxx.cxx, each including a few .cpp files one after another).
// A batched file must mean what it means compiled alone. Where its
// neighbours' declarations could change that silently, the compile fails:
//
//  - a reference (call, variable, type, template, namespace alias) from one
//    member file to a declaration that no declaration the file sees alone
//    makes: a neighbour's file-local helper or overload, or one from a
//    header only a neighbour includes. Overloads of a neighbour that lose
//    leave the call as it was; ones that tie make it ambiguous, an error.
//  - a candidate of a neighbour in a template's unresolved call.
//  - a macro a member defines, expanded or tested outside its own lines.
//  - a using-directive at namespace scope in a member that has members
//    after it: the names it brings in would reach their lookups.
//
// The fix is a rename or the file out of the batches (tm_library_alone).
// Headers are the same in either build and are not checked; neither are
// template instantiations, whose patterns are.

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendPluginRegistry.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace clang;

namespace {

struct Batch {
    std::vector<const FileEntry*> members;
    std::map<const FileEntry*, std::set<const FileEntry*>> includes;
    std::map<const FileEntry*, std::set<const FileEntry*>> seen;
    int current = -1;

    int member(const FileEntry* file) const
    {
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i] == file)
                return static_cast<int>(i);
        return -1;
    }

    // The files a member's own compile reads: itself and what it includes.
    const std::set<const FileEntry*>& visible(int m)
    {
        auto& out = seen[members[m]];
        if (!out.empty())
            return out;
        std::vector<const FileEntry*> todo{members[m]};
        while (!todo.empty()) {
            const FileEntry* f = todo.back();
            todo.pop_back();
            if (!out.insert(f).second)
                continue;
            auto it = includes.find(f);
            if (it != includes.end())
                todo.insert(todo.end(), it->second.begin(), it->second.end());
        }
        return out;
    }
};

const FileEntry* fileOf(const SourceManager& sm, SourceLocation loc)
{
    if (loc.isInvalid())
        return nullptr;
    return sm.getFileEntryForID(sm.getFileID(sm.getExpansionLoc(loc)));
}

std::string baseName(const FileEntry* f)
{
    std::string name = f ? f->getName().str() : "?";
    return name.substr(name.find_last_of('/') + 1);
}

class Preprocessing : public PPCallbacks {
public:
    Preprocessing(CompilerInstance& ci, Batch& batch)
        : ci_(ci), sm_(ci.getSourceManager()), batch_(batch)
    {
        id_ = ci.getDiagnostics().getCustomDiagID(
            DiagnosticsEngine::Error,
            "batched unit: macro '%0' comes from %1; a file compiled alone would not see it");
    }

    void InclusionDirective(SourceLocation hash, const Token&, StringRef, bool, CharSourceRange,
                            const FileEntry* file, StringRef, StringRef, const Module*,
                            SrcMgr::CharacteristicKind) override
    {
        if (!file)
            return;
        if (sm_.getFileID(hash) == sm_.getMainFileID()) {
            batch_.members.push_back(file);
            batch_.current = static_cast<int>(batch_.members.size()) - 1;
            return;
        }
        batch_.includes[fileOf(sm_, hash)].insert(file);
    }

    void MacroExpands(const Token& name, const MacroDefinition& md, SourceRange,
                      const MacroArgs*) override
    {
        check(name, md);
    }
    void Defined(const Token& name, const MacroDefinition& md, SourceRange) override
    {
        check(name, md);
    }
    void Ifdef(SourceLocation, const Token& name, const MacroDefinition& md) override
    {
        check(name, md);
    }
    void Ifndef(SourceLocation, const Token& name, const MacroDefinition& md) override
    {
        check(name, md);
    }
    void Elifdef(SourceLocation, const Token& name, const MacroDefinition& md) override
    {
        check(name, md);
    }
    void Elifndef(SourceLocation, const Token& name, const MacroDefinition& md) override
    {
        check(name, md);
    }

private:
    // A member's macro may serve that member's own lines only; in a header
    // it would configure what later members include.
    void check(const Token& name, const MacroDefinition& md)
    {
        const MacroInfo* info = md.getMacroInfo();
        if (!info || info->isBuiltinMacro())
            return;
        SourceLocation def = info->getDefinitionLoc();
        if (def.isInvalid() || sm_.isLoadedSourceLocation(def))
            return;
        const FileEntry* from = fileOf(sm_, def);
        int owner = batch_.member(from);
        if (owner < 0)
            return;
        const FileEntry* at = fileOf(sm_, name.getLocation());
        if (owner == batch_.current && at == from)
            return;
        ci_.getDiagnostics().Report(name.getLocation(), id_)
            << name.getIdentifierInfo()->getName() << baseName(from);
    }

    CompilerInstance& ci_;
    SourceManager& sm_;
    Batch& batch_;
    unsigned id_ = 0;
};

class Visitor : public RecursiveASTVisitor<Visitor> {
public:
    Visitor(ASTContext& ast, Batch& batch) : ast_(ast), sm_(ast.getSourceManager()), batch_(batch)
    {
        auto& diags = ast.getDiagnostics();
        refId_ = diags.getCustomDiagID(DiagnosticsEngine::Error,
                                       "batched unit: '%0' is declared in %1, which %2 compiled "
                                       "alone does not see; rename it or compile the file alone");
        usingId_ = diags.getCustomDiagID(
            DiagnosticsEngine::Error,
            "batched unit: this using-directive would reach the lookups of %0, batched after "
            "this file; compile the file alone or move the directive into its functions");
    }

    void run()
    {
        for (Decl* d : ast_.getTranslationUnitDecl()->decls()) {
            SourceLocation loc = d->getLocation();
            if (loc.isInvalid() || sm_.isLoadedSourceLocation(loc))
                continue;
            if (batch_.member(fileOf(sm_, loc)) >= 0)
                TraverseDecl(d);
        }
    }

    bool VisitDeclRefExpr(DeclRefExpr* e)
    {
        check(e->getFoundDecl(), e->getLocation());
        if (e->getFoundDecl() != e->getDecl())
            check(e->getDecl(), e->getLocation());
        return true;
    }
    // A template's call keeps every candidate its lookup found; a header's
    // candidate is weighed again by the types it is instantiated with, but a
    // neighbour's helper must not be among them.
    bool VisitUnresolvedLookupExpr(UnresolvedLookupExpr* e)
    {
        for (NamedDecl* d : e->decls())
            if (batch_.member(fileOf(sm_, d->getLocation())) >= 0)
                check(d, e->getNameLoc());
        return true;
    }
    bool VisitTagTypeLoc(TagTypeLoc tl)
    {
        check(tl.getDecl(), tl.getNameLoc());
        return true;
    }
    bool VisitTypedefTypeLoc(TypedefTypeLoc tl)
    {
        check(tl.getTypedefNameDecl(), tl.getNameLoc());
        return true;
    }
    bool VisitUsingTypeLoc(UsingTypeLoc tl)
    {
        check(tl.getTypePtr()->getFoundDecl(), tl.getNameLoc());
        return true;
    }
    bool VisitTemplateSpecializationTypeLoc(TemplateSpecializationTypeLoc tl)
    {
        check(tl.getTypePtr()->getTemplateName().getAsTemplateDecl(), tl.getTemplateNameLoc());
        return true;
    }
    bool VisitDeducedTemplateSpecializationTypeLoc(DeducedTemplateSpecializationTypeLoc tl)
    {
        check(tl.getTypePtr()->getTemplateName().getAsTemplateDecl(), tl.getTemplateNameLoc());
        return true;
    }
    bool TraverseNestedNameSpecifierLoc(NestedNameSpecifierLoc nns)
    {
        if (nns) {
            const NestedNameSpecifier* s = nns.getNestedNameSpecifier();
            if (s->getKind() == NestedNameSpecifier::Namespace)
                check(s->getAsNamespace(), nns.getLocalBeginLoc());
            else if (s->getKind() == NestedNameSpecifier::NamespaceAlias)
                check(s->getAsNamespaceAlias(), nns.getLocalBeginLoc());
        }
        return RecursiveASTVisitor::TraverseNestedNameSpecifierLoc(nns);
    }
    bool VisitUsingDirectiveDecl(UsingDirectiveDecl* d)
    {
        if (!d->getDeclContext()->isFileContext())
            return true;
        int m = batch_.member(fileOf(sm_, d->getLocation()));
        if (m >= 0 && m + 1 < static_cast<int>(batch_.members.size()))
            ast_.getDiagnostics().Report(d->getLocation(), usingId_)
                << baseName(batch_.members[m + 1]);
        return true;
    }

private:
    // Fine when any declaration of the entity is in a file the member reads
    // alone, in the precompiled header (read by either build) or built in.
    void check(const NamedDecl* d, SourceLocation at)
    {
        if (!d || at.isInvalid())
            return;
        // Builtins are declared where first used, by whichever file that is.
        if (const auto* f = dyn_cast<FunctionDecl>(d->getUnderlyingDecl()); f && f->getBuiltinID())
            return;
        int from = batch_.member(fileOf(sm_, at));
        if (from < 0)
            return;
        const auto& visible = batch_.visible(from);
        const FileEntry* where = nullptr;
        for (const Decl* r : d->redecls()) {
            SourceLocation loc = r->getLocation();
            if (loc.isInvalid() || sm_.isLoadedSourceLocation(sm_.getExpansionLoc(loc)))
                return;
            const FileEntry* f = fileOf(sm_, loc);
            if (!f || visible.count(f))
                return;
            where = f;
        }
        ast_.getDiagnostics().Report(at, refId_)
            << d->getQualifiedNameAsString() << baseName(where) << baseName(batch_.members[from]);
    }

    ASTContext& ast_;
    SourceManager& sm_;
    Batch& batch_;
    unsigned refId_ = 0;
    unsigned usingId_ = 0;
};

class Consumer : public ASTConsumer {
public:
    explicit Consumer(std::shared_ptr<Batch> batch) : batch_(std::move(batch)) {}
    void HandleTranslationUnit(ASTContext& ast) override
    {
        if (batch_->members.size() < 2)
            return;
        Visitor visitor(ast, *batch_);
        visitor.run();
    }

private:
    std::shared_ptr<Batch> batch_;
};

class Action : public PluginASTAction {
protected:
    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& ci, StringRef file) override
    {
        auto batch = std::make_shared<Batch>();
        StringRef name = file.substr(file.find_last_of('/') + 1);
        if (name.startswith("unity_"))
            ci.getPreprocessor().addPPCallbacks(std::make_unique<Preprocessing>(ci, *batch));
        return std::make_unique<Consumer>(batch);
    }
    bool ParseArgs(const CompilerInstance&, const std::vector<std::string>&) override
    {
        return true;
    }
    ActionType getActionType() override { return AddAfterMainAction; }
};

} // namespace

static FrontendPluginRegistry::Add<Action>
    registration("tm-unity-check", "batched units compile as their files alone");
