// Security-key commands: -CreateSecurityKey, -VerifySecurityKey, -ChangeSecurityKey,
// -DestroySecurityKey and -DeleteSecurityKey; their parsers and records. Keys and pass
// phrases are zeroed in every parser and record that held them when it goes.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Record of create (89), verify (93) and change (88).
class LockKeyParsedObject : public ParsedObject {
public:
    // oldKey and oldIsPassphrase carry meaning for change only; create and verify pass a single
    // space and 0. Note that adapter stands before them, not last as in the destroy record.
    LockKeyParsedObject(short commandToken, const apstring& securityKey, const apstring& passphrase,
                        const apstring& keyId, unsigned char useEkms, unsigned char adapter, const apstring& oldKey,
                        unsigned char oldIsPassphrase);
    ~LockKeyParsedObject() override;
    ParsedObject* clone() override;

    // The string returned here is the caller's own and is not cleared by this record's destructor,
    // so the caller has to wipe it.
    string getSecurityKey() const { return securityKey_; }
    string getPassphrase() const { return passphrase; }
    string getOldKey() const { return oldKey_; }
    string getKeyId() const { return keyId; }
    // The texts themselves, so a caller need not make copies of a secret.
    const string& securityKeyText() const { return securityKey_; }
    // Refers into the record: it must not be used after the record is deleted, and the text is
    // wiped at that moment.
    const string& passphraseText() const { return passphrase; }
    // Holds a single space in a create or verify record, so read it only for change.
    const string& oldKeyText() const { return oldKey_; }
    unsigned char getUseEkms() const { return useEkms_; }
    // Tells how to read the old key text: 1 for a pass phrase, 0 for a security key.
    unsigned char getOldIsPassphrase() const { return oldIsPassphrase_; }

private:
    // With copying deleted, passing a record by value does not compile, and clone is the one way
    // to duplicate its secrets.
    LockKeyParsedObject(const LockKeyParsedObject&) = delete;
    LockKeyParsedObject& operator=(const LockKeyParsedObject&) = delete;
    string securityKey_;
    string passphrase;
    string oldKey_;
    string keyId;
    unsigned char useEkms_;
    unsigned char oldIsPassphrase_;
};

// Record of destroy (87; -DeleteSecurityKey sets the delete-form flag).
class DestroyLockKeyParsedObject : public ParsedObject {
public:
    DestroyLockKeyParsedObject(short commandTokenArg, unsigned char force, unsigned char deleteForm,
                               unsigned char adapterArg)
        : ParsedObject(static_cast<unsigned short>(commandTokenArg), adapterArg), force_(force),
          deleteForm_(deleteForm) {}
    // Two flags are all this record adds, so there is no text to wipe.
    ~DestroyLockKeyParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char getForce() const { return force_; }
    unsigned char getDeleteForm() const { return deleteForm_; }

private:
    unsigned char force_;
    unsigned char deleteForm_;
};

// The option handlers write separate fields, so none of them depends on another having run. parse
// reads the fields only after all tokens are handled.
class CreateLockKeyParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CreateLockKeyParser(unsigned short commandToken);
    ~CreateLockKeyParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int createHandler(ArrayList<Token*>* tokens, unsigned char position);
    int securityKeyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int passphraseHandler(ArrayList<Token*>* tokens, unsigned char position);
    int keyIdHandler(ArrayList<Token*>* tokens, unsigned char position);
    // Writes the same field as createHandler, so the later of the two calls would decide the
    // command.
    int verifyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int ekmsHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    string securityKey_;
    string passphrase;
    string keyId;
    // Becomes the token of each record, as the base class is given 0xFFFF instead of the real id.
    unsigned short command_;
    unsigned char useEkms_;
};

// Handles old and new secrets in one command: the new ones in securityKey_ and passphrase, the one
// to be replaced in oldKey_.
class ReKeyParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    ReKeyParser();
    ~ReKeyParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int changeHandler(ArrayList<Token*>* tokens, unsigned char position);
    int securityKeyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int oldKeyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int passphraseHandler(ArrayList<Token*>* tokens, unsigned char position);
    int keyIdHandler(ArrayList<Token*>* tokens, unsigned char position);
    int ekmsHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    string securityKey_;
    string passphrase;
    // One slot for either an old key or an old pass phrase; oldIsPassphrase_ says which.
    string oldKey_;
    string keyId;
    unsigned char useEkms_;
    unsigned char oldIsPassphrase_;
};

// Takes no text option and keeps no secret, so its destructor has nothing to clear, unlike those
// of the two parsers above.
class DestroyLockKeyParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    DestroyLockKeyParser();
    ~DestroyLockKeyParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char force_;
    unsigned char deleteForm_;
};
